// The page's side of the channel contract: one handler per bridge signal, the state they
// change, and the frame that draws it. Handlers never throw: a bad message is logged.

import * as THREE from 'three';
import { parseDocument } from './json_text.js';
import { interpretPayload, interpretGravityState } from './payload.js';
import { SystemView } from './system_view.js';
import { CameraRig } from './camera_rig.js';
import { LabelLayer } from './labels.js';
import { screenAtSize } from './screen_at_size.js';
import { TrailSet } from './trails.js';
import { pickAt, isClick } from './picking.js';
import { textureUrl } from './texture_paths.js';
import { textureAnisotropy } from './surfaces.js';
import { ProgressLine } from './progress_line.js';
import { scaleParticles, qualityFor } from './quality.js';
import { diffBodies } from './payload_diff.js';
import { MotionWatch } from './body_motion.js';
import { motionText } from './hud.js';

// The selected body's distance and speed in a gravity run change with every state; the overlay
// shows them anew at most this often (seconds), so that they can be read.
const MOTION_REFRESH_S = 0.25;
import { FrameExporter } from './frame_export.js';

function describeSkipped(payload) {
  const notes = [];
  if (payload.skipped.length) {
    const ids = payload.skipped.map((s) => s.id).join(', ');
    notes.push(`not drawn (scene values missing or not finite numbers): ${ids}`);
  }
  if (payload.eccentricityClamped.length) {
    notes.push(`orbits drawn with eccentricity limited to 0..0.99: ${payload.eccentricityClamped.join(', ')}`);
  }
  return notes.length ? `Renderer: ${notes.join('; ')}` : null;
}

export class RendererApp {
  constructor(viewer, hud, log) {
    this.viewer = viewer;
    this.hud = hud;
    this.log = log;
    this.view = null;
    this.payload = null;
    this.days = 0;
    this.seconds = 0;
    this.speed = 1.0;
    this.gravityMode = false;
    this.gravity = null;
    this.gravityMerged = null; // what merges changed in the run, from its last state
    this.simulatedSeconds = null;
    this.gravityWarning = '';
    this.motion = new MotionWatch();
    this.motionShown = { text: '', at: -Infinity, id: null };
    this.orbitLinesVisible = true;
    this.trailsVisible = true;
    this.selectedId = null;
    this.followId = null;
    this.rig = new CameraRig(viewer.camera, viewer.controls);
    this.labels = new LabelLayer(viewer.container);
    this.trails = new TrailSet(viewer.scene);
    this.textureLoader = new THREE.TextureLoader();
    this.generation = 0;
    this.shown = null;
    this.progress = new ProgressLine(viewer.container);
    this.firstFrames = 0;
    // Images still loading: an exported frame waits for them, so that every frame has them.
    this.texturesLoading = 0;
    this.exporter = new FrameExporter(this, viewer, {
      ready: (id, data) => this.onExportFrame?.(id, data),
      failed: (id, message) => this.onExportFailed?.(id, message),
    });
    viewer.onFrame((dt) => this.frame(dt));
    viewer.onRendered(() => this.afterRender());
    this.listenForPicks(viewer.renderer.domElement);
  }

  handlers() {
    return {
      systemChanged: (text) => this.showSystem(text),
      focusRequested: (id) => this.focus(id),
      selectionClearRequested: () => { this.selectedId = null; },
      speedChanged: (speed) => this.setSpeed(speed),
      followRequested: (id, enabled) => this.follow(id, enabled),
      gravityModeChanged: (enabled) => this.setGravityMode(enabled),
      gravityStateChanged: (text) => this.showGravityState(text),
      gravityWarningChanged: (text) => { this.gravityWarning = typeof text === 'string' ? text : ''; },
      orbitLinesVisibleChanged: (visible) => { this.orbitLinesVisible = visible === true; },
      gravityTrailsVisibleChanged: (visible) => { this.trailsVisible = visible === true; },
      // The window clears the trails where the run jumps (a new run, a perturbation, a moment
      // of the timeline): the state before the jump says nothing of a body's speed after it.
      gravityTrailsClearRequested: () => { this.trails.clear(); this.motion.clear(); },
      interactionResetRequested: () => this.resetInteraction(),
      renderQualityChanged: (name) => this.setQuality(name),
      exportFrameRequested: (text) => this.exporter.request(text),
      exportFinished: () => this.exporter.finish(),
    };
  }

  showSystem(text) {
    const payload = interpretPayload(parseDocument(text));
    const previous = this.payload;
    const scaled = scaleParticles(payload, this.viewer.quality);
    // An edit of a few bodies of the system on screen rebuilds only those.
    const diff = this.view?.settled ? diffBodies(this.view.payload, scaled, this.viewer.quality.detailedBodyLimit) : null;
    if (diff) {
      this.view.update(scaled, diff);
      this.labels.rebuild(scaled.bodies);
    } else {
      this.buildView(scaled);
    }
    // The designed orbits of another system start from their own beginning.
    if (previous?.name !== payload.name) this.days = 0;
    this.payload = payload;
    this.buildStarted = performance.now();
    this.firstFrameReported = false;
    this.trails.clear();
    this.motion.clear();
    // A payload shows the designed orbits; in a gravity run the window sends the mode and a
    // state right after it.
    this.gravityMode = false;
    this.gravity = null;
    this.simulatedSeconds = null;
    if (this.selectedId !== null && !this.view.has(this.selectedId)) this.selectedId = null;
    this.rig.setHomeDistance(this.view.extent() * 2.4);
    if (!previous || previous.name !== payload.name || previous.scaleMode !== payload.scaleMode) this.rig.goHome();
    const note = describeSkipped(payload);
    if (note) this.log(note);
  }

  buildView(payload) {
    // The last system drawn in full stays on screen until the new one's bodies are built.
    if (this.view?.onScreen) {
      this.shown?.dispose();
      this.shown = this.view;
    } else {
      this.view?.dispose();
    }
    this.view = null;
    this.generation += 1;
    this.view = new SystemView(payload, this.viewer, (body, material) => this.loadTexture(body, material));
  }

  // 'automatic', 'full' or 'light': the system on screen is drawn again in that quality.
  setQuality(name) {
    const quality = qualityFor(name, this.viewer.automaticQuality);
    if (!quality) {
      this.log(`Renderer: unknown rendering quality '${String(name)}'; keeping ${this.viewer.quality.name}`);
      return;
    }
    if (quality === this.viewer.quality) return;
    this.viewer.useQuality(quality);
    if (!this.payload) return;
    this.buildView(scaleParticles(this.payload, quality));
    this.buildStarted = performance.now();
    this.firstFrameReported = false;
  }

  focus(id) {
    if (!this.drawn(id, 'focus on')) return;
    this.selectedId = id;
    this.turnTo(id);
  }

  drawn(id, purpose) {
    if (typeof id !== 'string' || !this.view) return false;
    if (this.view.has(id)) return true;
    this.log(`Renderer: nothing to ${purpose}: no drawn object '${id}'`);
    return false;
  }

  turnTo(id) {
    this.place();
    this.rig.focus(id, this.view.viewDistance(id));
  }

  setSpeed(speed) {
    const value = Number(speed);
    if (Number.isFinite(value)) this.speed = value;
    else this.log(`Renderer: ignored a simulation speed that is not a number: ${String(speed)}`);
  }

  follow(id, enabled) {
    if (enabled === true && typeof id === 'string' && id !== '') {
      this.followId = id;
      this.rig.follow(id);
    } else {
      this.followId = null;
      this.rig.release();
    }
  }

  setGravityMode(enabled) {
    this.gravityMode = enabled === true;
    if (!this.gravityMode) {
      this.gravity = null;
      this.simulatedSeconds = null;
      this.motion.clear();
    }
  }

  showGravityState(text) {
    const state = interpretGravityState(parseDocument(text));
    if (!this.gravityMode || !this.view) return;
    this.gravity = state.positions;
    this.gravityMerged = state.merged;
    this.simulatedSeconds = state.simulatedSeconds ?? null;
    this.pericentreAdvances = state.pericentreAdvances;
    this.motion.record(state);
    const world = this.place();
    const referenceOf = (id) => {
      const parent = this.view.descs.get(id)?.parentId ?? null;
      return parent !== null && state.positions.has(parent) ? parent : null;
    };
    this.trails.record(state.positions, world, referenceOf, (id) => this.view.tintOf(id));
    if (state.malformed) this.log(`Renderer: ${state.malformed} gravity positions were not three finite numbers`);
  }

  resetInteraction() {
    this.rig.cancelMoves();
    this.rig.goHome();
  }

  loadTexture(body, material) {
    const url = textureUrl(body.texture, window.location.href);
    if (!url) {
      this.log(`Renderer: texture of ${body.name} is not a file path: ${body.texture}`);
      return;
    }
    const generation = this.generation;
    this.texturesLoading += 1;
    this.textureLoader.load(url, (texture) => {
      this.texturesLoading -= 1;
      texture.colorSpace = THREE.SRGBColorSpace;
      texture.anisotropy = textureAnisotropy();
      // The system may have been redrawn while the image loaded.
      if (generation !== this.generation) {
        texture.dispose();
        return;
      }
      // The generated surface it replaces is shared with other bodies: it stays.
      material.map = texture;
      material.color.setRGB(1, 1, 1);
      material.needsUpdate = true;
    }, undefined, () => {
      this.texturesLoading -= 1;
      this.log(`Renderer: texture of ${body.name} could not be loaded (${body.texture}); drawing a generated surface`);
    });
  }

  place(view = this.view) {
    return view ? view.place(this.days, this.gravityMode ? this.gravity : null, this.gravityMerged) : new Map();
  }

  // The view on screen: the current one once its bodies are built and shaded, else the one
  // before it.
  drawnView() {
    return this.view?.onScreen ? this.view : this.shown ?? null;
  }

  // Shaders are compiled without blocking the page where the graphics driver can (parallel
  // shader compilation) while the system before stays on screen; the new one shows once they
  // are ready.
  compileThenShow(view) {
    const show = () => {
      if (view !== this.view) return;
      this.shown?.dispose();
      this.shown = null;
      view.show();
      this.labels.rebuild(view.payload.bodies);
    };
    // Without the driver's parallel compilation the shaders compile when first drawn anyway.
    const renderer = this.viewer.renderer;
    if (typeof renderer.compileAsync !== 'function' || !renderer.extensions.has('KHR_parallel_shader_compile')) {
      show();
      return;
    }
    // Compiled for the lights of the new system alone, as it is drawn: the system before is
    // hidden meanwhile, and the new one is out of the scene so that its lights count once.
    const old = this.shown?.root;
    if (old) old.visible = false;
    view.root.visible = true;
    view.root.removeFromParent();
    try {
      renderer.compileAsync(view.root, this.viewer.camera, this.viewer.scene).then(show, show);
    } catch (error) {
      this.log(`Renderer: shaders could not be prepared ahead (${error.message}); drawing anyway`);
      show();
    } finally {
      this.viewer.scene.add(view.root);
      if (!view.onScreen) view.root.visible = false;
      if (old) old.visible = true;
    }
  }

  // Builds the current system a step a frame: bodies and orbits first, then, once they have
  // been drawn, the glows, atmospheres and rings, the sky and particle fields, then the
  // generated surfaces. The progress line shows while a build takes a while.
  buildStep() {
    const view = this.view;
    if (!view.bodiesBuilt) {
      // With no system on screen there is nothing to keep moving meanwhile: the bodies are built
      // at once, without a frame drawn between slices.
      if (view.buildBodies(undefined, this.shown ? undefined : Infinity)) this.compileThenShow(view);
      this.progress.show(this.payload.name, `${view.built} of ${view.buildQueue.length} objects`);
    } else if (!view.onScreen) {
      // Shaders are being compiled.
    } else if (!this.firstFrameReported) {
      // Waits for the bodies to be drawn once before anything else is added.
    } else if (!view.extrasBuilt) {
      this.progress.show(this.payload.name, 'sky and particle fields');
      view.buildExtras();
    } else if (!view.surfacesPainted) {
      this.progress.show(this.payload.name, `surfaces ${view.painted} of ${view.buildQueue.length}`);
      view.paintSurfaces();
    } else {
      this.progress.hide();
    }
  }

  // Called after a frame has been drawn.
  afterRender() {
    const view = this.view;
    if (!view || !view.onScreen || this.firstFrameReported) return;
    this.firstFrameReported = true;
    const seconds = ((performance.now() - this.buildStarted) / 1000).toFixed(3);
    this.firstFrames += 1;
    console.info(`Renderer: first frame of ${this.payload.name} drawn, ${view.bodies.size} objects, ${seconds} s after the payload`);
  }

  // `size`: the drawing buffer's size in pixels, when it is not the view's (an exported frame).
  frame(dt, size = this.viewer.size) {
    this.seconds += dt;
    this.days += dt * this.speed;
    if (this.view) this.buildStep();
    const view = this.drawnView();
    if (!view) {
      this.rig.update(dt, () => null, () => 1e-4);
      this.hud.show(null);
      return;
    }
    const world = this.place(view);
    this.rig.update(dt, (id) => world.get(id) ?? null, (id) => (view.bodies.get(id)?.drawnRadius ?? 0) * 1.15);
    const { width, height } = size;
    view.apply({
      origin: this.rig.origin,
      camera: this.viewer.camera,
      viewportWidth: width,
      viewportHeight: height,
      days: this.days,
      seconds: this.seconds,
      speed: this.speed,
      gravityPositions: this.gravityMode ? this.gravity : null,
      gravityMerged: this.gravityMerged,
      orbitLinesVisible: this.orbitLinesVisible,
      selectedId: this.selectedId,
    });
    this.trails.visible = this.trailsVisible;
    this.trails.update(this.rig.origin);
    // An exported frame is drawn at the export's size but shown in the live view at its own
    // size: the live labels are laid out there, where that frame shows its bodies.
    const shown = this.viewer.size;
    this.labels.update(screenAtSize(view.screen, size, shown), this.selectedId, shown);
    this.hud.show(this.hudState());
  }

  // What the overlay shows now; exported frames paint the same lines.
  hudState() {
    if (!this.payload) return null;
    return {
      name: this.payload.name,
      scaleMode: this.payload.scaleMode,
      calendar: this.payload.calendar,
      gravityMode: this.gravityMode,
      simulatedSeconds: this.simulatedSeconds,
      warning: this.gravityWarning,
      speed: this.speed,
      days: this.days,
      quality: this.viewer.quality.name,
      followName: this.followId && this.view?.has(this.followId) ? this.view.descs.get(this.followId).name : null,
      motion: this.motionLine(),
    };
  }

  // The selected body's distance to its parent and its speed, while a gravity run places it.
  motionLine() {
    const shown = this.motionShown;
    if (shown.id === this.selectedId && this.seconds - shown.at < MOTION_REFRESH_S) return shown.text;
    const id = this.selectedId;
    const reading = this.gravityMode && this.view && id !== null ? this.motion.reading(id, this.view.descs) : null;
    let text = '';
    if (reading) {
      const name = (key) => this.view.descs.get(key)?.name ?? key;
      const advance = this.pericentreAdvances?.get(id) ?? null;
      text = motionText(reading, name(id), reading.reference === null ? null : name(reading.reference), advance);
    }
    this.motionShown = { text, at: this.seconds, id: this.selectedId };
    return text;
  }

  listenForPicks(element) {
    let down = null;
    element.addEventListener('pointerdown', (event) => {
      down = { x: event.clientX, y: event.clientY, time: performance.now() };
    });
    element.addEventListener('pointerup', (event) => {
      const up = { x: event.clientX, y: event.clientY, time: performance.now() };
      if (!down || !isClick(down, up) || !this.drawnView()) return;
      down = null;
      const rect = element.getBoundingClientRect();
      const id = this.pickAt(up.x - rect.left, up.y - rect.top);
      if (id !== null) this.pick(id);
    });
  }

  pickAt(x, y) {
    const candidates = [];
    for (const [id, s] of this.drawnView().screen) if (s.visible) candidates.push({ id, ...s });
    return pickAt(candidates, x, y);
  }

  pick(id) {
    this.selectedId = id;
    this.onPick?.(id);
  }

  // For end-to-end tests: where a body is drawn, in CSS pixels of the page, or null.
  projectedPosition(id) {
    const s = this.drawnView()?.screen.get(id);
    if (!s || !s.visible) return null;
    const rect = this.viewer.renderer.domElement.getBoundingClientRect();
    return { x: rect.left + s.x, y: rect.top + s.y };
  }
}
