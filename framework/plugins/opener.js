// A link the user opens somewhere else (its target is "_blank", or Ctrl or
// Shift is held) goes to the system's handler through the opener plug-in,
// when it is a web, mail or telephone address and nothing has handled the
// click yet. Clicks with Meta or Alt, or with another button, are left alone.
(function () {
  'use strict';

  const api = window.__PEXO__;
  if (!api) return;
  const invoke = api.invoke;
  const protocols = ['http:', 'https:', 'mailto:', 'tel:'];

  function linkOnPath(event) {
    const path = event.composedPath();
    for (let i = 0; i < path.length; i++) {
      const node = path[i];
      if (node instanceof HTMLAnchorElement) return node;
    }
    return null;
  }

  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = linkOnPath(event);
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    if (protocols.indexOf(link.protocol) < 0) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: link.href }).then(function () {}, function () {});
  });
})();
