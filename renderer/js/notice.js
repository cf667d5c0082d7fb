// A message shown in the page itself when there can be no 3D view, with its likely cause and
// remedy. Answers the same text for the window's status bar.

export const NO_WEBGL = {
  title: 'The 3D view needs WebGL 2, which is not available here.',
  advice: 'The likely cause is that there is no usable graphics driver (GPU), or that the browser engine '
    + 'blocked software rendering. Start the program with QTWEBENGINE_CHROMIUM_FLAGS=--ignore-gpu-blocklist '
    + '(or install a Mesa OpenGL driver) and use Reload Renderer.',
};

export const NO_THREE = {
  title: 'The 3D library (Three.js) could not be loaded.',
  advice: 'renderer/vendor/three is missing from the program folder. Run scripts/install-deps and rebuild, '
    + 'then use Reload Renderer.',
};

export const VIEW_FAILED = {
  title: 'The 3D view could not be started.',
  advice: 'This is a fault of the page; use Reload Renderer, and report the detail below if it stays.',
};

export function showNotice(container, notice, detail) {
  const box = document.createElement('div');
  box.className = 'notice';
  const title = document.createElement('h1');
  title.textContent = notice.title;
  const advice = document.createElement('p');
  advice.textContent = notice.advice;
  box.append(title, advice);
  if (detail) {
    const cause = document.createElement('p');
    cause.className = 'detail';
    cause.textContent = `Detail: ${detail}`;
    box.append(cause);
  }
  container.append(box);
  return `Renderer: ${notice.title} ${notice.advice}`;
}
