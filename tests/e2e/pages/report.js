// Tells the test server what this page sees, and follows its instructions.
'use strict';

function report(kind) {
  const body = JSON.stringify({
    kind,
    href: location.href,
    title: document.title,
    innerWidth: window.innerWidth,
    innerHeight: window.innerHeight,
    cookie: document.cookie,
  });
  fetch('/report', {method: 'POST', headers: {'Content-Type': 'application/json'}, body})
      .catch(() => {});
}

async function followCommands() {
  for (;;) {
    try {
      const response = await fetch('/command', {cache: 'no-store'});
      const command = await response.json();
      if (command && command.navigate) {
        location.href = command.navigate;
        return;
      }
      if (command && command.cookie) document.cookie = command.cookie;
      if (command && command.report) report(command.report);
    } catch (e) {
      // The server may be gone at the end of a test.
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

addEventListener('load', () => report('load'));
addEventListener('resize', () => report('resize'));
followCommands();
