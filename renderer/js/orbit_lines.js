// The designed orbit of a body as a closed line around its parent's place.

import * as THREE from 'three';
import { orbitPath } from './orbits.js';
import { TYPE_TINT, mix } from './colors.js';

// The body's own colour when it has one, softened towards the colour of its kind.
export function orbitColor(body) {
  const tint = TYPE_TINT[body.kind] ?? TYPE_TINT.planet;
  return body.color ? mix(body.color, tint, 0.35) : tint;
}

export function createOrbitLine(body) {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(orbitPath(body.elements, 360)), 3));
  const material = new THREE.LineBasicMaterial({
    color: new THREE.Color(...orbitColor(body)),
    transparent: true,
    opacity: body.kind === 'moon' ? 0.28 : 0.4,
    depthWrite: false,
  });
  const line = new THREE.LineLoop(geometry, material);
  line.name = `${body.id} orbit`;
  return line;
}
