// A message shown in the page itself when there can be no 3D view, with its likely cause and
// remedy. Answers the same text for the window's status bar.

export const NO_WEBGL = {
  title: 'The 3D view needs WebGL 2, which is not available here.',
  // The program already lets the engine use a software OpenGL, so what is left is a missing
  // OpenGL driver, or the user's own engine flags replacing the program's.
  advice: 'There is no OpenGL driver the browser engine can use. Install Mesa\'s OpenGL drivers '
    + '(on Debian: sudo apt install libgl1-mesa-dri) and start Vantorel again; if you set '
    + 'QTWEBENGINE_CHROMIUM_FLAGS yourself, include --ignore-gpu-blocklist in it.',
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
  // The view will not start: the line that says it is starting goes.
  container.querySelector('.progress-line')?.remove();
  container.append(box);
  return `Renderer: ${notice.title} ${notice.advice}`;
}
