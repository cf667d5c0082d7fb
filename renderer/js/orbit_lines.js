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

function orbitOpacity(body) {
  return body.kind === 'moon' ? 0.28 : 0.4;
}

// The designed orbits of the bodies around one centre (a parent, or the origin) as one set of
// line segments, each vertex in its line's colour and opacity: one draw call for all of them.
// A line that is not shown has its opacity set to zero.
export class OrbitBatch {
  constructor(bodies) {
    this.ids = bodies.map((b) => b.id);
    this.opacity = bodies.map(orbitOpacity);
    this.shown = bodies.map(() => true);
    this.shownCount = bodies.length;
    const positions = new Float32Array(bodies.length * SEGMENTS * 3);
    this.colors = new Float32Array(bodies.length * SEGMENTS * 4);
    const index = new Uint32Array(bodies.length * SEGMENTS * 2);
    bodies.forEach((body, b) => {
      positions.set(orbitPath(body.elements, SEGMENTS), b * SEGMENTS * 3);
      const rgba = [...orbitColor(body), this.opacity[b]];
      for (let k = 0; k < SEGMENTS; k += 1) {
        const vertex = b * SEGMENTS + k;
        this.colors.set(rgba, vertex * 4);
        index[vertex * 2] = vertex;
        index[vertex * 2 + 1] = b * SEGMENTS + ((k + 1) % SEGMENTS);
      }
    });
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
    geometry.setAttribute('color', new THREE.BufferAttribute(this.colors, 4).setUsage(THREE.DynamicDrawUsage));
    geometry.setIndex(new THREE.BufferAttribute(index, 1));
    const material = new THREE.LineBasicMaterial({ vertexColors: true, transparent: true, depthWrite: false });
    this.lines = new THREE.LineSegments(geometry, material);
    this.lines.name = 'orbits';
  }

  // Shows or hides the k-th line; takes effect with `commit`.
  show(k, shown) {
    if (this.shown[k] === shown) return;
    this.shown[k] = shown;
    this.shownCount += shown ? 1 : -1;
    const alpha = shown ? this.opacity[k] : 0;
    for (let v = k * SEGMENTS; v < (k + 1) * SEGMENTS; v += 1) this.colors[v * 4 + 3] = alpha;
    this.lines.geometry.attributes.color.needsUpdate = true;
  }

  commit() {
    this.lines.visible = this.shownCount > 0;
  }
}
