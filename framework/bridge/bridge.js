// The page's call API: window.__PEXO__.invoke(command, args) returns a Promise
// that resolves with the command's JSON value or rejects with its error text.
//
// The framework injects this script at document start into the top frame of
// every page, before any script of the page runs. The placeholder that `key`
// holds below is replaced with the application's bridge key, which lives only
// in this closure.
// Everything a call relies on is taken now, so that a page that later replaces
// JSON, Promise, Reflect or the message handler cannot break a call or read
// the key.
(function () {
  'use strict';

  const key = '@PEXO_BRIDGE_KEY@';
  const webkit = window.webkit;
  const handlers = webkit && webkit.messageHandlers;
  const handler = handlers && handlers.pexo;
  if (!handler) return;

  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const PromiseConstructor = Promise;
  const then = Promise.prototype.then;
  const apply = Reflect.apply;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;

  // This document's id: the native side binds it to the address the document
  // was committed at, and judges every call of this document by that address.
  const words = crypto.getRandomValues(new Uint32Array(4));
  let documentId = '';
  for (let i = 0; i < words.length; i++) {
    documentId += (words[i] + 0x100000000).toString(16).slice(1);
  }
  const head = '{"key":"' + key + '","doc":"' + documentId + '"';

  // Settles `promise` without consulting anything the page can change: an own
  // "constructor" of undefined makes then() use the original Promise.
  function settle(promise, onValue, onError) {
    defineProperty(promise, 'constructor', { __proto__: null, value: undefined });
    apply(then, promise, [onValue, onError]);
  }

  function ignore() {}

  settle(post(head + '}'), ignore, ignore);

  function invoke(command, args) {
    return new PromiseConstructor(function (resolve, reject) {
      if (typeof command !== 'string') {
        reject('the command name must be a string');
        return;
      }
      let argsText;
      try {
        argsText = args === undefined ? '{}' : stringify(args);
      } catch (error) {
        reject('the arguments cannot be sent as JSON');
        return;
      }
      if (typeof argsText !== 'string') {
        reject('the arguments cannot be sent as JSON');
        return;
      }
      const sent = post(head + ',"cmd":' + stringify(command) + ',"args":' + argsText + '}');
      settle(
        sent,
        function (value) {
          // undefined is no answer of the bridge (it dropped the call): the
          // call stays unanswered.
          if (value !== undefined) resolve(value);
        },
        function (error) {
          reject(error !== null && typeof error === 'object' ? error.message : error);
        });
    });
  }

  defineProperty(window, '__PEXO__', {
    __proto__: null,
    value: freeze({ __proto__: null, invoke: freeze(invoke) }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
