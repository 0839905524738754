// Many calls at once from the page, granted and refused, each of which must
// come back with its own answer.
'use strict';

const api = window.__PEXO__;

// Call i and the answer that is its own: a file's record (the name and the
// content tell which file), a refusal naming the call, an argument rejection
// from a task worker naming the call's number, or null.
function planned(i, folder, files) {
  switch (i % 4) {
    case 0: {
      const name = 'f' + (i % files) + '.txt';
      return {command: 'read_local_file', args: {path: folder + '/' + name},
              expect: {ok: true, value: {name, size: name.length, base64: btoa(name)}}};
    }
    case 1:
      return {command: 'refused_' + i, args: {},
              expect: {ok: false, error: 'Command refused_' + i + ' not allowed by ACL'}};
    case 2:
      return {command: 'save_local_file', args: {base64Data: i, suggestedName: 'n'},
              expect: {ok: false,
                       error: 'invalid args `base64Data` for command `save_local_file`: ' +
                              'invalid type: integer `' + i + '`, expected a string'}};
    default:
      return {command: 'set_window_title', args: {title: 'call ' + i},
              expect: {ok: true, value: null}};
  }
}

function same(a, b) {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => same(a[key], b[key]));
}

// Starts `count` calls without waiting for any, then waits for all. The
// files f0.txt ... f{files-1}.txt in `folder` each hold their own name.
export async function inFlight({count, folder, files}) {
  const plans = [];
  const calls = [];
  for (let i = 0; i < count; i++) {
    const plan = planned(i, folder, files);
    plans.push(plan);
    calls.push(api.invoke(plan.command, plan.args).then((value) => ({ok: true, value}),
                                                        (error) => ({ok: false, error})));
  }
  const results = await Promise.all(calls);
  const wrong = [];
  let granted = 0;
  let refused = 0;
  results.forEach((result, i) => {
    if (result.ok) granted++;
    else refused++;
    if (!same(result, plans[i].expect) && wrong.length < 10) {
      wrong.push({i, got: JSON.stringify(result).slice(0, 300)});
    }
  });
  return {answered: results.length, granted, refused, wrong};
}

// Keeps `count` calls under way for as long as the page lives: each answer
// starts the next call. Answers at once.
export function keepBusy({count, path}) {
  const next = (i) => {
    const plan = i % 3 === 0 ? ['read_local_file', {path}]
               : i % 3 === 1 ? ['save_local_file', {base64Data: i, suggestedName: 'n'}]
               : ['take_pending_file', {}];
    api.invoke(plan[0], plan[1]).then(() => next(i + count), () => next(i + count));
  };
  for (let i = 0; i < count; i++) next(i);
  return count;
}
