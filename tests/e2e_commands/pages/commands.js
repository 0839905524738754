// Runs the steps the test server hands out (calls of window.__PEXO__.invoke and
// a few measured sequences) and posts each result back with the step's id.
'use strict';

function post(path, body) {
  return fetch(path, {method: 'POST', headers: {'Content-Type': 'application/json'},
                      body: JSON.stringify(body)}).catch(() => {});
}

function report(kind) {
  post('/report', {kind, href: location.href, cookie: document.cookie,
                   hasBridge: typeof window.__PEXO__ === 'object'});
}

async function invoke(command, args) {
  const start = performance.now();
  try {
    const value = await window.__PEXO__.invoke(command, args);
    return {ok: true, value, ms: performance.now() - start};
  } catch (error) {
    return {ok: false, error, ms: performance.now() - start};
  }
}

function sorted(list) {
  return list.slice().sort((a, b) => a - b);
}

const actions = {
  call(step) {
    return invoke(step.command, step.args);
  },

  // `count` calls one after another: the whole run, and each call from its
  // start to its answer (the page's clock may be coarse for one call).
  async roundTrips(step) {
    const times = [];
    const start = performance.now();
    for (let i = 0; i < step.count; i++) {
      const result = await invoke(step.command, step.args);
      if (!result.ok) return result;
      times.push(result.ms);
    }
    const totalMs = performance.now() - start;
    const order = sorted(times);
    return {ok: true, totalMs, medianMs: order[order.length >> 1], maxMs: order[order.length - 1]};
  },

  // Reads a large file and saves its record back: the record itself stays in
  // the page, only a summary travels to the server.
  async readAndSaveBack(step) {
    const read = await invoke('read_local_file', {path: step.path});
    if (!read.ok) return read;
    const record = read.value;
    const keys = Object.keys(record).sort();
    const saved = await invoke('save_local_file',
                               {base64Data: record.base64, suggestedName: step.suggestedName});
    return {ok: true, readMs: read.ms, keys, name: record.name, size: record.size,
            base64Length: record.base64.length, base64Head: record.base64.slice(0, 16),
            saved};
  },

  // Runs `code` as the body of an async function in the page and answers
  // {ok: true, value} with what it returns, or {ok: false, error}.
  async script(step) {
    try {
      const body = new (Object.getPrototypeOf(async function() {}).constructor)(step.code);
      return {ok: true, value: await body()};
    } catch (error) {
      return {ok: false, error: String(error)};
    }
  },

  frame(step) {
    const frame = document.createElement('iframe');
    frame.src = step.src;
    document.body.appendChild(frame);
    return {ok: true};
  },
};

async function run(step) {
  const action = actions[step.do];
  const result = action ? await action(step) : {ok: false, error: 'unknown step ' + step.do};
  result.id = step.id;
  post('/result', result);
}

async function follow() {
  for (;;) {
    let step = null;
    try {
      const response = await fetch('/next', {cache: 'no-store'});
      step = await response.json();
    } catch (error) {
      // The server goes at the end of a test.
    }
    // Steps are not awaited: several dialogs may be open at once.
    if (step) run(step);
    else await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

addEventListener('load', () => report('load'));
follow();
