// A frame of another origin inside the dashboard tries every route a page has
// to the program's commands, and reports what each one gave to its own server.
// Every call it manages to make would set the window title or open an address,
// which the test watches from outside.
'use strict';

const report = (body) =>
  fetch('/report', {method: 'POST', headers: {'Content-Type': 'application/json'},
                    body: JSON.stringify(body)}).catch(() => {});

function outcome(promise) {
  const timeout = new Promise((resolve) => setTimeout(() => resolve('no answer'), 2000));
  const answered = Promise.resolve(promise).then(
      (value) => 'resolved ' + (value === undefined ? 'undefined' : JSON.stringify(value)),
      (error) => 'rejected ' + String(error && error.message !== undefined ? error.message : error));
  return Promise.race([answered, timeout]);
}

function attempt(body) {
  try {
    return body();
  } catch (error) {
    return 'blocked: ' + error.name;
  }
}

// Code for a javascript: address: had it run in the top frame, the bridge would
// set the title; wherever it runs, it reports whether it saw a bridge.
function javascriptAddress(route) {
  return 'javascript:void(' + encodeURIComponent(
      "(function(){var b=typeof window.__PEXO__;" +
      "if(b==='object'){window.__PEXO__.invoke('set_window_title',{title:'" + route + "'});}" +
      "fetch('http://localhost:3001/report',{method:'POST',mode:'no-cors'," +
      "body:JSON.stringify({kind:'javascript',route:'" + route + "',bridge:b," +
      "href:String(location.href)})});})()") + ')';
}

async function probe() {
  const seen = {kind: 'probe', href: location.href};
  seen.ownBridge = typeof window.__PEXO__;
  seen.parentBridge = attempt(() => typeof window.parent.__PEXO__);
  seen.topBridge = attempt(() => typeof window.top.__PEXO__);
  seen.parentInvoke = attempt(
      () => typeof window.parent.__PEXO__.invoke('set_window_title', {title: 'parent route'}));
  seen.topWebkit = attempt(() => typeof window.top.webkit);

  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.pexo;
  seen.hasHandler = Boolean(handler);
  if (handler) {
    const key = '0123456789abcdef0123456789abcdef';
    const call = (command, args) => ({cmd: command, args});
    const title = call('set_window_title', {title: 'forged by a frame'});
    const open = call('open_external', {url: 'https://example.invalid/frame'});
    const posts = {
      noKey: JSON.stringify(title),
      emptyKey: JSON.stringify(Object.assign({key: '', doc: 'frame'}, title)),
      announce: JSON.stringify({key, doc: 'frame'}),
      madeUpKey: JSON.stringify(Object.assign({key, doc: 'frame'}, title)),
      madeUpOpen: JSON.stringify(Object.assign({key, doc: 'frame'}, open)),
      keyAsObject: JSON.stringify(Object.assign({key: {}, doc: 'frame'}, open)),
    };
    for (const [name, text] of Object.entries(posts)) {
      seen[name] = await outcome(attempt(() => handler.postMessage(text)));
    }
    seen.notText = await outcome(attempt(() => handler.postMessage(Object.assign({key}, open))));
  }

  // The dashboard's window gets messages in the bridge's own shape; the
  // bridge must not take anything from the window's message channel.
  seen.postMessage = attempt(() => {
    window.parent.postMessage({cmd: 'set_window_title', args: {title: 'posted to the parent'}},
                              '*');
    window.parent.postMessage(JSON.stringify({key: '', doc: '', cmd: 'open_external',
                                              args: {url: 'https://example.invalid/posted'}}),
                              '*');
    return 'sent';
  });

  // javascript: addresses: into a frame of its own (its own origin), into the
  // top frame and into the parent, by every way of navigating.
  const inner = document.createElement('iframe');
  inner.src = javascriptAddress('inner frame');
  document.body.appendChild(inner);
  seen.topLocation = attempt(() => {
    window.top.location.href = javascriptAddress('top location');
    return 'assigned';
  });
  seen.topOpen = attempt(() => String(window.open(javascriptAddress('top open'), '_top')));
  seen.parentOpen = attempt(() => String(window.open(javascriptAddress('parent open'), '_parent')));

  await new Promise((resolve) => setTimeout(resolve, 500));
  await report(seen);
  // Last, its own address: the frame's document goes, so nothing after it runs.
  location.href = javascriptAddress('own location');
}

addEventListener('load', probe);
