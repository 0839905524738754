// A frame of another origin tries every way it has to reach the program's
// commands, and reports what happened to its own server.
'use strict';

function outcome(promise) {
  const timeout = new Promise((resolve) => setTimeout(() => resolve('no answer'), 2000));
  const answered = Promise.resolve(promise).then(
      (value) => 'resolved ' + (value === undefined ? 'undefined' : JSON.stringify(value)),
      (error) => 'rejected ' + String(error && error.message !== undefined ? error.message : error));
  return Promise.race([answered, timeout]);
}

async function probe() {
  const seen = {kind: 'frame', href: location.href, ownBridge: typeof window.__PEXO__};
  try {
    seen.parentBridge = typeof window.parent.__PEXO__;
  } catch (error) {
    seen.parentBridge = 'blocked: ' + error.name;
  }
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.pexo;
  seen.hasHandler = Boolean(handler);
  if (handler) {
    const call = {cmd: 'set_window_title', args: {title: 'forged by a frame'}};
    // Without a key, with a made-up one, and a document announcement of its own first.
    seen.noKey = await outcome(handler.postMessage(JSON.stringify(call)));
    const key = '0123456789abcdef0123456789abcdef';
    seen.announce = await outcome(handler.postMessage(JSON.stringify({key, doc: 'frame'})));
    seen.madeUpKey = await outcome(
        handler.postMessage(JSON.stringify(Object.assign({key, doc: 'frame'}, call))));
  }
  fetch('/report', {method: 'POST', headers: {'Content-Type': 'application/json'},
                    body: JSON.stringify(seen)});
}

addEventListener('load', probe);
