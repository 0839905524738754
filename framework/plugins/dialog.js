// The page's alert() and confirm() become native message dialogs of the
// dialog plug-in. confirm() cannot block the page as the browser's does: it
// returns a Promise that yields true exactly when the user pressed Ok.
(function () {
  'use strict';

  const api = window.__PEXO__;
  if (!api) return;
  const invoke = api.invoke;

  function text(args) {
    return args.length === 0 ? '' : String(args[0]);
  }

  window.alert = function alert() {
    invoke('plugin:dialog|message', { message: text(arguments) }).then(
      function () {},
      function () {});
  };

  window.confirm = function confirm() {
    return invoke('plugin:dialog|message', { message: text(arguments), buttons: 'OkCancel' }).then(
      function (reply) {
        return reply === 'Ok';
      },
      function () {
        return false;
      });
  };
})();
