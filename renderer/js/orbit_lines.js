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

export function createOrbitLine(body) {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(orbitPath(body.elements, SEGMENTS)), 3));
  const material = new THREE.LineBasicMaterial({
    color: new THREE.Color(...orbitColor(body)),
    transparent: true,
    opacity: orbitOpacity(body),
    depthWrite: false,
  });
  const line = new THREE.LineLoop(geometry, material);
  line.name = `${body.id} orbit`;
  return line;
}

// The orbit lines of `bodies` around one centre as one set of line segments, each vertex in
// its line's colour and opacity: drawn with one call instead of one a body, and looking the
// same as the separate lines while all of them are shown.
export function createOrbitBatch(bodies) {
  const positions = new Float32Array(bodies.length * SEGMENTS * 3);
  const colors = new Float32Array(bodies.length * SEGMENTS * 4);
  const index = new Uint32Array(bodies.length * SEGMENTS * 2);
  bodies.forEach((body, b) => {
    positions.set(orbitPath(body.elements, SEGMENTS), b * SEGMENTS * 3);
    const rgba = [...orbitColor(body), orbitOpacity(body)];
    for (let k = 0; k < SEGMENTS; k += 1) {
      const vertex = b * SEGMENTS + k;
      colors.set(rgba, vertex * 4);
      index[vertex * 2] = vertex;
      index[vertex * 2 + 1] = b * SEGMENTS + ((k + 1) % SEGMENTS);
    }
  });
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute('color', new THREE.BufferAttribute(colors, 4));
  geometry.setIndex(new THREE.BufferAttribute(index, 1));
  const material = new THREE.LineBasicMaterial({ vertexColors: true, transparent: true, depthWrite: false });
  const lines = new THREE.LineSegments(geometry, material);
  lines.name = 'orbits around the origin';
  return lines;
}
