// Tells the test server what this page sees of the menu, and follows its instructions.
'use strict';

const loads = Number(sessionStorage.getItem('loads') || 0) + 1;
sessionStorage.setItem('loads', String(loads));
const field = document.getElementById('field');
let menuEvents = 0;
// The keys the page's own handlers saw, Control marked "^".
const keysSeen = [];
addEventListener('keydown', (event) => keysSeen.push(event.key + (event.ctrlKey ? '^' : '')), true);

function report(kind, extra) {
  const body = JSON.stringify(Object.assign({
    kind,
    loads,
    href: location.href,
    innerWidth: window.innerWidth,
    innerHeight: window.innerHeight,
    devicePixelRatio: window.devicePixelRatio,
    scale: window.visualViewport ? window.visualViewport.scale : null,
    value: field.value,
    selectionStart: field.selectionStart,
    selectionEnd: field.selectionEnd,
    fieldFocused: document.activeElement === field,
    menuEvents,
    keysSeen,
  }, extra || {}));
  fetch('/report', {method: 'POST', headers: {'Content-Type': 'application/json'}, body})
      .catch(() => {});
}

// Reports can overtake each other on the way: `index` gives the order.
addEventListener('pexo:menu', (event) => {
  report('menu', {
    index: ++menuEvents,
    detail: event.detail,
    custom: event instanceof CustomEvent,
  });
});

async function followCommands() {
  for (;;) {
    try {
      const response = await fetch('/command', {cache: 'no-store'});
      const command = await response.json();
      if (command && command.focus) field.focus();
      if (command && command.report) report(command.report);
    } catch (e) {
      // The server may be gone at the end of a test.
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

addEventListener('load', () => {
  field.focus();
  report('load');
});
followCommands();
