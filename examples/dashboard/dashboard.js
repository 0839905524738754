// Calls every native command of Pexo Ravude desktop and shows what comes back.
'use strict';

const bridge = window.__PEXO__;
const answers = document.getElementById('answers');

function show(kind, text) {
  const item = document.createElement('li');
  item.className = kind;
  item.textContent = text;
  answers.insertBefore(item, answers.firstChild);
}

// A LocalFile record's Base64 text can be 70 MB: show its start only.
function describe(value) {
  if (value && typeof value === 'object' && typeof value.base64 === 'string') {
    const head = value.base64.slice(0, 48);
    return JSON.stringify({name: value.name, size: value.size}) + ' base64: ' + head +
        (value.base64.length > head.length ? '… (' + value.base64.length + ' characters)' : '');
  }
  return JSON.stringify(value);
}

async function call(command, args) {
  const shown = command + ' ' + describe(args);
  if (!bridge) {
    show('rejected', shown + ' → not inside Pexo Ravude desktop');
    return;
  }
  try {
    const value = await bridge.invoke(command, args);
    show('ok', shown + ' → ' + describe(value));
  } catch (text) {
    // Rejections are always strings: the command's or the program's error text.
    show('rejected', shown + ' ✗ ' + text);
  }
}

function value(id) {
  return document.getElementById(id).value;
}

function on(id, action) {
  document.getElementById(id).addEventListener('click', action);
}

// The file input's bytes as standard Base64, as save_local_file wants them.
function readAsBase64(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = reader.result;
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

on('take', () => call('take_pending_file', {}));
on('read', () => call('read_local_file', {path: value('read-path')}));
on('open', () => {
  const filters = value('open-filters').split(',').map((s) => s.trim()).filter((s) => s);
  call('open_local_file', {filters});
});
on('save', async () => {
  const file = document.getElementById('save-content').files[0];
  const base64Data = file ? await readAsBase64(file) : '';
  const suggestedName = value('save-name') || (file ? file.name : 'document.txt');
  call('save_local_file', {base64Data, suggestedName});
});
on('set-title', () => call('set_window_title', {title: value('title')}));
on('open-external', () => call('open_external', {url: value('url')}));
on('set-cookie', () => call('set_session_cookie', {token: value('token')}));

window.addEventListener('pexo:menu', (event) => show('menu', 'pexo:menu ' + event.detail));

document.getElementById('cookies').textContent = document.cookie || '(none)';
if (!bridge) document.getElementById('bridge-missing').style.display = 'block';
