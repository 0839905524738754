// Sends the bridge what a hostile page can: calls through the page API that
// cannot be served, and raw posts to the message handler that carry no key.
// Every call must be rejected once with the text its kind names, every raw
// post dropped (its promise settles with undefined), none may hang.
'use strict';

const MB = 1024 * 1024;
const api = window.__PEXO__;
const handler = window.webkit.messageHandlers.pexo;

function nested(levels) {
  let value = [];
  for (let i = 1; i < levels; i++) value = [value];
  return value;
}

function refusal(name) {
  return 'Command ' + name + ' not allowed by ACL';
}

function invalidArgs(key, command) {
  return 'invalid args `' + key + '` for command `' + command + '`: ';
}

const notJson = 'the message is not valid JSON (at byte ';
const cannotSend = 'the arguments cannot be sent as JSON';
const tooDeep = 'the arguments nest deeper than 128 levels';
const tooLarge = 'the message is larger than 134217728 bytes';

// A call through the page API and the rejection texts it may get: an exact
// text, or a text ending in ": " (or "byte ") that the rejection starts with.
function call(kind, command, args, ...texts) {
  return {kind, send: () => api.invoke(command, args), texts};
}

function raw(kind, message) {
  return {kind, send: () => handler.postMessage(message), texts: null};
}

// The small cases, sent over and over; `i` makes each one differ.
const small = [
  (i) => call('name not granted', 'no_such_' + i, {}, refusal('no_such_' + i)),
  (i) => call('name in other case', 'READ_LOCAL_FILE', {path: String(i)},
              refusal('READ_LOCAL_FILE')),
  (i) => call('name with a space', 'read_local_file ', {path: String(i)},
              refusal('read_local_file ')),
  (i) => call('empty name', '', {n: i}, refusal('')),
  (i) => call('unknown plug-in', 'plugin:nothing|x' + i, {}, refusal('plugin:nothing|x' + i)),
  (i) => call('name with non-ASCII', '읽기_' + i, {}, refusal('읽기_' + i)),
  (i) => call('lone surrogate in the name', 'read\ud800' + i, {}, notJson),
  (i) => call('lone surrogate in a value', 'read_local_file', {path: 'a\udc00' + i}, notJson),
  (i) => call('lone surrogate in a key', 'read_local_file', {['\ud801' + i]: 1}, notJson),
  (i) => call('nesting of 129 levels', 'read_local_file', {path: nested(128 + (i % 3))},
              tooDeep),
  (i) => call('arguments a number', 'read_local_file', i,
              invalidArgs('path', 'read_local_file')),
  (i) => call('arguments a string', 'set_window_title', 'title ' + i,
              invalidArgs('title', 'set_window_title')),
  (i) => call('arguments an array', 'open_local_file', [i],
              invalidArgs('filters', 'open_local_file')),
  (i) => call('arguments null', 'set_session_cookie', null,
              invalidArgs('token', 'set_session_cookie')),
  (i) => call('a float where a text belongs', 'read_local_file', {path: 1e308 / (i + 1)},
              invalidArgs('path', 'read_local_file')),
  (i) => call('an integer past 2^64', 'set_window_title', {title: 18446744073709551616 * (i + 1)},
              invalidArgs('title', 'set_window_title')),
  (i) => call('infinity (sent as null)', 'open_external', {url: Infinity * (i + 1)},
              invalidArgs('url', 'open_external')),
  (i) => call('numbers in a text list', 'open_local_file', {filters: ['txt', -1e300, i]},
              invalidArgs('filters', 'open_local_file')),
  (i) => call('a task command with a number', 'save_local_file',
              {base64Data: -i - 0.5, suggestedName: 'x'},
              invalidArgs('base64Data', 'save_local_file')),
  (i) => call('name not a string', i % 2 ? i : null, {},
              'the command name must be a string'),
  (i) => call('a BigInt', 'read_local_file', {path: BigInt(i)}, cannotSend),
  (i) => call('a toJSON that throws', 'read_local_file',
              {toJSON() { throw new Error(String(i)); }}, cannotSend),
  (i) => call('a function for arguments', 'read_local_file', () => i, cannotSend),
  (i) => raw('raw: not JSON', 'not json ' + i),
  (i) => raw('raw: empty text', i % 2 ? '' : ' '),
  (i) => raw('raw: JSON of another shape', ['{}', '[]', '123', 'null', '"key"'][i % 5]),
  (i) => raw('raw: a forged key',
             '{"key":"' + 'f'.repeat(32) + '","doc":"d' + i +
             '","cmd":"read_local_file","args":{"path":"/etc/passwd"}}'),
  (i) => raw('raw: the key not first', '{"doc":"d","key":"k' + i + '"}'),
  (i) => raw('raw: duplicate keys', '{"key":"a' + i + '","key":"b","key":"c"}'),
  (i) => raw('raw: a lone surrogate', '{"key":"\ud800' + i + '"}'),
  (i) => raw('raw: a number out of range', '{"key":1e400,"n":' + i + '}'),
  (i) => raw('raw: not text', [i, {n: i}, null, true, 1e308][i % 5]),
  (i) => raw('raw: invalid UTF-8 bytes', new Uint8Array([0xff, 0xfe, 0xc0, 0x80, i & 0xff])),
];

// The large ones, a few of each.
const large = [
  ...Array.from({length: 8}, (_, i) => {
    const name = String.fromCharCode(97 + i).repeat(MB);
    return call('a command name of 1 MB', name, {}, refusal(name));
  }),
  ...Array.from({length: 4}, (_, i) =>
    call('nesting of 100,000 levels', 'read_local_file', {path: nested(100000 + i)},
         cannotSend, tooDeep)),
  ...Array.from({length: 4}, (_, i) => raw('raw: 100,000 levels of nesting',
                                            '['.repeat(100000 + i) + ']'.repeat(100000 + i))),
  ...Array.from({length: 4}, (_, i) => raw('raw: 1 MB of text', String(i).repeat(MB))),
];

function judge(message, settled) {
  if (message.texts === null) {
    if (settled.status === 'fulfilled' && settled.value === undefined) return null;
    return 'a raw post was answered: ' + String(settled.value ?? settled.reason).slice(0, 200);
  }
  if (settled.status !== 'rejected') {
    return 'a call resolved: ' + JSON.stringify(settled.value)?.slice(0, 200);
  }
  const text = settled.reason;
  if (typeof text === 'string') {
    for (const expected of message.texts) {
      const prefix = expected.endsWith(': ') || expected.endsWith('byte ');
      if (prefix ? text.startsWith(expected) && text.length > expected.length
                 : text === expected) {
        return null;
      }
    }
  }
  return 'rejected with ' + JSON.stringify(String(text).slice(0, 200));
}

// Sends each list of `batches` at once and waits at most `timeoutMs` for
// each list. Answers what each kind got.
async function sendAll(batches, timeoutMs) {
  const kinds = {};
  const failures = [];
  let sent = 0;
  let unsettled = 0;
  const note = (message, failure, ms) => {
    const entry = kinds[message.kind] ?? (kinds[message.kind] = {sent: 0, failed: 0, maxMs: 0});
    entry.sent++;
    entry.maxMs = Math.max(entry.maxMs, Math.round(ms));
    if (failure !== null) {
      entry.failed++;
      if (failures.length < 20) failures.push(message.kind + ': ' + failure);
    }
  };
  for (const makeBatch of batches) {
    const messages = makeBatch();
    const start = performance.now();
    let timer;
    const late = new Promise((resolve) => { timer = setTimeout(() => resolve('late'), timeoutMs); });
    const outcomes = messages.map((message) => {
      let promise;
      try {
        promise = Promise.resolve(message.send());
      } catch (error) {
        promise = Promise.reject(error);
      }
      return Promise.race([promise.then((value) => ({status: 'fulfilled', value}),
                                        (reason) => ({status: 'rejected', reason})),
                           late]);
    });
    const settled = await Promise.all(outcomes);
    const ms = performance.now() - start;
    clearTimeout(timer);
    settled.forEach((outcome, i) => {
      if (outcome === 'late') {
        unsettled++;
        note(messages[i], 'no answer within ' + timeoutMs + ' ms', ms);
      } else {
        note(messages[i], judge(messages[i], outcome), ms);
      }
    });
    sent += messages.length;
  }
  return {sent, unsettled, kinds, failures};
}

// `count` messages: the large ones alone (unless `withLarge` is false), then
// the small ones `batch` at a time.
export function run({count, batch, timeoutMs, withLarge = true}) {
  const batches = withLarge ? large.map((message) => () => [message]) : [];
  let planned = withLarge ? large.length : 0;
  for (let i = 0; planned < count;) {
    const first = i;
    const size = Math.min(batch, count - planned);
    batches.push(() => Array.from({length: size}, (_, k) => small[(first + k) % small.length](first + k)));
    i += size;
    planned += size;
  }
  return sendAll(batches, timeoutMs);
}

// One call whose message is larger than the bridge reads: its arguments hold 200 MB.
export function oversized({timeoutMs}) {
  return sendAll([() => [call('an argument of 200 MB', 'save_local_file',
                              {base64Data: 'QUJD'.repeat(50 * MB), suggestedName: 'big.txt'},
                              tooLarge)]],
                 timeoutMs);
}
