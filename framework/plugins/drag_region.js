// Drag regions: an element with the attribute data-pexo-drag-region (any
// value but "false") and everything inside it, except interactive controls,
// moves the window when pressed with the main button and maximises or
// restores it on a double click.
(function () {
  'use strict';

  const api = window.__PEXO__;
  if (!api) return;
  const invoke = api.invoke;
  const attribute = 'data-pexo-drag-region';
  const controls = 'a[href], button, input, select, textarea, label, summary, [contenteditable]';

  // The drag region the press landed in, or null when a control lies between.
  function regionOf(event) {
    const path = event.composedPath();
    for (let i = 0; i < path.length; i++) {
      const node = path[i];
      if (!(node instanceof Element)) continue;
      if (node.hasAttribute(attribute)) {
        return node.getAttribute(attribute) === 'false' ? null : node;
      }
      if (node.matches(controls)) return null;
    }
    return null;
  }

  function ignore() {}

  document.addEventListener('mousedown', function (event) {
    if (event.button !== 0 || !regionOf(event)) return;
    // No text selection or focus change inside a drag region.
    event.preventDefault();
    if (event.detail === 2) {
      invoke('plugin:window|internal_toggle_maximize', {}).then(ignore, ignore);
    } else if (event.detail === 1) {
      invoke('plugin:window|start_dragging', {}).then(ignore, ignore);
    }
  });
})();
