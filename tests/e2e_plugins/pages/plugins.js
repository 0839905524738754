// Runs the test's scripts in the page and reports what they give back.
'use strict';

function post(body) {
  return fetch('/report', {method: 'POST', headers: {'Content-Type': 'application/json'},
                           body: JSON.stringify(body)}).catch(() => {});
}

// The centre of an element in the page (CSS pixels), and the page's height now.
window.box = (id) => {
  const r = document.getElementById(id).getBoundingClientRect();
  return {x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2),
          innerHeight: window.innerHeight};
};

async function run(command) {
  try {
    const value = await (async function () { return eval('(async () => {' + command.code + '})()'); })();
    post({id: command.id, ok: true, value: value === undefined ? null : value});
  } catch (error) {
    post({id: command.id, ok: false, error: String(error)});
  }
}

async function followCommands() {
  for (;;) {
    try {
      const response = await fetch('/command', {cache: 'no-store'});
      const command = await response.json();
      if (command) run(command);
    } catch (e) {
      // The server may be gone at the end of a test.
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

addEventListener('load', () => post({id: 'load', ok: true, value: {
  innerWidth: window.innerWidth, innerHeight: window.innerHeight}}));
followCommands();
