// Wiring of the page: the viewer and the contract handlers, the bridge, the read-only query
// for end-to-end tests, and the demo mode of a plain browser. Three.js is loaded dynamically
// so that a missing library or a missing WebGL still ends in a clear message and a connected
// bridge. The bridge connects while Three.js loads and the viewer is built; what the program
// sends meanwhile waits in the bridge's queue until the handlers are attached.

import { connectBridge, PAGE_SIGNALS } from './bridge.js';
import { NO_THREE, NO_WEBGL, VIEW_FAILED, showNotice } from './notice.js';
import { Hud } from './hud.js';
import { webglProblem } from './webgl_support.js';

const container = document.getElementById('view');

async function startApp() {
  let modules;
  try {
    modules = await Promise.all([import('./viewer.js'), import('./app.js')]);
  } catch (error) {
    return { notice: showNotice(container, NO_THREE, error.message) };
  }
  const [{ Viewer }, { RendererApp }] = modules;
  let viewer;
  try {
    viewer = new Viewer(container);
  } catch (error) {
    return { notice: showNotice(container, NO_WEBGL, error.message) };
  }
  let log = (message) => console.info(message);
  let app;
  try {
    app = new RendererApp(viewer, new Hud(container), (message) => log(message));
  } catch (error) {
    return { notice: showNotice(container, VIEW_FAILED, error.message) };
  }
  viewer.onContextLost = () => log('Renderer: the graphics context was lost; use Reload Renderer to draw again');
  return { app, setLog: (fn) => { log = fn; } };
}

// Without a view, an export request is answered at once with the reason.
function inertHandlers(bridge, notice) {
  const handlers = Object.fromEntries(PAGE_SIGNALS.map((signal) => [signal, () => {}]));
  handlers.exportFrameRequested = () => bridge.exportFailed(-1, notice);
  return handlers;
}

// Answers from the moment the bridge is online; the view's answers follow once it is built.
let app = null;
window.vantorelTest = Object.freeze({
  projectedPosition: (id) => app?.projectedPosition(id) ?? null,
  objectCount: () => app?.drawnView()?.bodies.size ?? 0,
  // Systems drawn in full at least once since the page loaded: start-up probes wait for it.
  systemsDrawn: () => app?.firstFrames ?? 0,
  // The current system is built in full: sky, particle fields and surfaces too.
  settled: () => Boolean(app?.view?.settled),
  quality: () => app?.viewer.quality.name ?? null,
  selectedId: () => app?.selectedId ?? null,
  lastPayloadMode: () => app?.payload?.scaleMode ?? null,
  webgl: () => webglProblem() === null,
});

const [started, bridge] = await Promise.all([startApp(), connectBridge()]);
app = started.app ?? null;
if (app) {
  started.setLog(bridge.log);
  app.onPick = (id) => bridge.select(id);
  app.onExportFrame = bridge.exportFrame;
  app.onExportFailed = bridge.exportFailed;
  bridge.reportQuality(app.viewer.automaticQuality.name);
  bridge.attach(app.handlers());
} else {
  bridge.log(started.notice);
  bridge.attach(inertHandlers(bridge, started.notice));
}

if (bridge.isStub && new URLSearchParams(window.location.search).has('demo')) {
  const { runDemo } = await import('./demo.js');
  runDemo(bridge.stub, new URLSearchParams(window.location.search));
}
