// A click on a link that opens a new window ("_blank") to a web, mail or
// telephone address goes to the system's handler through the shell plug-in,
// since the webview opens no windows of its own.
(function () {
  'use strict';

  const api = window.__PEXO__;
  if (!api) return;
  const invoke = api.invoke;
  const prefixes = ['http://', 'https://', 'mailto:', 'tel:'];

  function nearestLink(element) {
    for (let node = element; node; node = node.parentElement) {
      if (node.tagName === 'A') return node;
    }
    return null;
  }

  function onClick(event) {
    const link = nearestLink(event.target instanceof Element ? event.target : null);
    if (!link) return;
    const address = link.href;
    if (typeof address !== 'string' || address === '') return;
    if (!prefixes.some(function (prefix) { return address.startsWith(prefix); })) return;
    if (link.target !== '_blank') return;
    event.preventDefault();
    invoke('plugin:shell|open', { path: address }).then(function () {}, function () {});
  }

  function listen() {
    if (document.body) document.body.addEventListener('click', onClick);
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', listen, { once: true });
  } else {
    listen();
  }
})();
