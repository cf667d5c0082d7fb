// The designed orbit of a body as a closed line around its parent's place.

import * as THREE from 'three';
import { orbitPath } from './orbits.js';
import { TYPE_TINT, mix } from './colors.js';

// The body's own colour when it has one, softened towards the colour of its kind.
export function orbitColor(body) {
  const tint = TYPE_TINT[body.kind] ?? TYPE_TINT.planet;
  return body.color ? mix(body.color, tint, 0.35) : tint;
}

const SEGMENTS = 360;
// Every STEPS[i]-th point of a line is drawn when the line is small on screen, never fewer
// than 12 points.
const STEPS = [1, 2, 4, 8, 15, 30];

// The step between drawn points of a line `sizePx` across on screen (Infinity: the full line).
// A chord of a circle r pixels in radius strays r (1 - cos(π / n)) ≈ π² r / (2 n²) from it;
// n = π √(2r) points keep that within a quarter of a pixel.
export function orbitStep(sizePx) {
  const wanted = Math.PI * Math.sqrt(sizePx);
  let step = STEPS[0];
  for (const candidate of STEPS) if (SEGMENTS / candidate >= wanted) step = candidate;
  return step;
}

function orbitOpacity(body) {
  return body.kind === 'moon' ? 0.28 : 0.4;
}

// The designed orbits of the bodies around one centre (a parent, or the origin) as one set of
// line segments, each vertex in its line's colour and opacity: one draw call for all of them.
// Only the lines shown are in the index, each with as many points as its size on screen needs,
// so hidden and tiny ones (thousands of moon orbits) cost the renderer little per frame; the
// index is rewritten only when that changes. A line's points are laid out when they are first
// drawn, as many as its size on screen needs, and a batch's buffers made when its first line is
// shown: a system's first frame does not wait for thousands of moon orbits in full.
export class OrbitBatch {
  constructor(bodies) {
    this.ids = bodies.map((b) => b.id);
    this.bodies = bodies;
    this.steps = bodies.map(() => 0); // 0: hidden
    // Every laidOut[b]-th point of line b is in the buffers (0: none).
    this.laidOut = new Uint16Array(bodies.length);
    this.changed = false;
    this.index = null;
    const material = new THREE.LineBasicMaterial({ vertexColors: true, transparent: true, depthWrite: false });
    const geometry = new THREE.BufferGeometry();
    geometry.setDrawRange(0, 0);
    this.lines = new THREE.LineSegments(geometry, material);
    this.lines.name = 'orbits';
    this.lines.visible = false;
  }

  // Colours as bytes and, for up to 182 lines, 16-bit indices: a system of thousands of orbits
  // makes half the memory it would in floats and 32-bit indices.
  makeBuffers() {
    const count = this.bodies.length * SEGMENTS;
    const geometry = this.lines.geometry;
    geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(count * 3), 3));
    geometry.setAttribute('color', new THREE.BufferAttribute(new Uint8Array(count * 4), 4, true));
    this.index = count <= 65536 ? new Uint16Array(count * 2) : new Uint32Array(count * 2);
    geometry.setIndex(new THREE.BufferAttribute(this.index, 1).setUsage(THREE.DynamicDrawUsage));
  }

  // Writes every step-th point of the b-th line, and its colour, into the vertex buffers.
  layOut(b, step) {
    this.laidOut[b] = step;
    const body = this.bodies[b];
    const { position, color } = this.lines.geometry.attributes;
    orbitPath(body.elements, SEGMENTS, position.array, b * SEGMENTS * 3, step);
    const [red, green, blue, opacity] = [...orbitColor(body), orbitOpacity(body)].map((c) => Math.round(c * 255));
    const colors = color.array;
    for (let o = b * SEGMENTS * 4, end = o + SEGMENTS * 4; o < end; o += 4 * step) {
      colors[o] = red;
      colors[o + 1] = green;
      colors[o + 2] = blue;
      colors[o + 3] = opacity;
    }
    position.addUpdateRange(b * SEGMENTS * 3, SEGMENTS * 3);
    position.needsUpdate = true;
    color.addUpdateRange(b * SEGMENTS * 4, SEGMENTS * 4);
    color.needsUpdate = true;
  }

  // Shows the k-th line `sizePx` across on screen, or hides it; takes effect with `commit`.
  show(k, shown, sizePx = Infinity) {
    const step = shown ? orbitStep(sizePx) : 0;
    if (this.steps[k] === step) return;
    this.steps[k] = step;
    this.changed = true;
  }

  commit() {
    if (this.changed) this.writeIndex();
  }

  // The index of the shown lines, rewritten in full.

  writeIndex() {
    this.changed = false;
    if (!this.index) this.makeBuffers();
    const index = this.index;
    let n = 0;
    this.steps.forEach((step, b) => {
      if (!step) return;
      const laid = this.laidOut[b];
      if (!laid || step % laid !== 0) this.layOut(b, step);
      for (let k = 0; k < SEGMENTS; k += step) {
        index[n] = b * SEGMENTS + k;
        index[n + 1] = b * SEGMENTS + ((k + step) % SEGMENTS);
        n += 2;
      }
    });
    const geometry = this.lines.geometry;
    geometry.setDrawRange(0, n);
    geometry.index.clearUpdateRanges();
    geometry.index.addUpdateRange(0, n);
    geometry.index.needsUpdate = true;
    this.lines.visible = n > 0;
  }
}
