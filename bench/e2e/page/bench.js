// The benchmark page: runs the steps the benchmark server hands out, timing
// each call from the page's call until its Promise has settled with the value
// in hand, and posts the figures back.
//
// The same page runs in the shell (calls through window.__PEXO__.invoke) and
// in the floor program (WebKit's bare message handlers with reply).
'use strict';

const pexo = window.__PEXO__;
const handlers = window.webkit && window.webkit.messageHandlers;

const transport = pexo ? {
  program: 'ours',
  call: () => pexo.invoke('take_pending_file'),
  read: (path) => pexo.invoke('read_local_file', {path}),
  save: (text, name) => pexo.invoke('save_local_file', {base64Data: text, suggestedName: name}),
  base64Of: (answer) => answer && answer.base64,
} : {
  program: 'floor',
  call: () => handlers.floor_call.postMessage(''),
  read: (path) => handlers.floor_read.postMessage(path),
  save: (text) => handlers.floor_save.postMessage(text),
  base64Of: (answer) => answer,
};

// The server gives every program instance its own path, /i/NAME/dashboard,
// and listens only to the instance it started last.
const instance = location.pathname.split('/')[2] || '';

const now = () => performance.now();
const wallNow = () => performance.timeOrigin + performance.now();

async function post(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({instance, ...body}),
    cache: 'no-store',
  });
  return response.json();
}

// The smallest step of performance.now() seen in a short busy loop, in ms.
// The loop goes on until it has seen one step at least: on a loaded machine
// the page can lose the processor for longer than the loop's 5 ms.
function timerStep() {
  let smallest = Infinity;
  let last = now();
  const end = last + 5;
  for (let t = last; t < end || smallest === Infinity; t = now()) {
    if (t > last) {
      smallest = Math.min(smallest, t - last);
      last = t;
    }
  }
  return smallest;
}

async function sequentialCalls(step) {
  const times = new Array(step.count);
  for (let i = 0; i < step.count; i++) {
    const start = now();
    const value = await transport.call();
    times[i] = now() - start;
    if (value !== null) throw new Error('call ' + i + ' answered ' + JSON.stringify(value));
  }
  return {times};
}

async function callsInFlight(step) {
  const rounds = [];
  let answeredOnce = true;
  for (let round = 0; round < step.rounds; round++) {
    const answers = new Uint32Array(step.count);
    let wrong = 0;
    const start = now();
    await Promise.all(Array.from({length: step.count}, (_, i) => transport.call().then((value) => {
      answers[i]++;
      if (value !== null) wrong++;
    })));
    rounds.push(now() - start);
    if (wrong !== 0 || answers.some((n) => n !== 1)) answeredOnce = false;
  }
  return {rounds, answeredOnce};
}

async function reads(step) {
  const times = [];
  for (let i = 0; i < step.count; i++) {
    const start = now();
    let answer = await transport.read(step.path);
    let text = transport.base64Of(answer);
    const took = now() - start;
    if (typeof text !== 'string' || text.length !== step.length ||
        text.slice(0, step.head.length) !== step.head ||
        text.slice(text.length - step.tail.length) !== step.tail) {
      throw new Error('read ' + i + ' did not bring the file\'s Base64 text');
    }
    answer = null;
    text = null;
    times.push(took);
    // The server samples the processes' memory before it answers.
    await post('/sample', {id: step.id, index: i + 1});
  }
  return {times};
}

async function saves(step) {
  const payload = await (await fetch('/payload', {cache: 'no-store'})).text();
  const settled = [];
  const called = [];
  for (let i = 0; i < step.names.length; i++) {
    called.push(wallNow());
    const path = await transport.save(payload, step.names[i]);
    settled.push(wallNow());
    if (typeof path !== 'string') throw new Error('save ' + i + ' answered ' + String(path));
  }
  return {called, settled};
}

const steps = {calls: sequentialCalls, inflight: callsInFlight, reads, saves};

async function main() {
  await post('/hello', {
    program: transport.program,
    firstScript: window.benchFirstScript,
    timerStep: timerStep(),
    isolated: Boolean(window.crossOriginIsolated),
  });
  // Bounded: the server ends every run with a stop step long before this.
  for (let turn = 0; turn < 100000; turn++) {
    const step = await post('/next', {});
    if (step.kind === 'stop') return;
    if (step.kind === 'wait') continue;
    let result;
    try {
      result = await steps[step.kind](step);
    } catch (error) {
      result = {error: String(error && error.message || error)};
    }
    await post('/result', {id: step.id, ...result});
  }
}

main().catch(() => {});
