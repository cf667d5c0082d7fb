// One quad drawn once per particle (instancing): the per-particle data rides in instanced
// attributes, so a field of any size is a single draw call.

import * as THREE from 'three';

const QUAD = new Float32Array([-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0]);
const QUAD_INDEX = [0, 1, 2, 0, 2, 3];

// layout: { count, particle: Float32Array (radius, angle, height) x count, size, color (rgb), rate }
export function makeParticleGeometry(layout) {
  const geometry = new THREE.InstancedBufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(QUAD.slice(), 3));
  geometry.setIndex(QUAD_INDEX);
  geometry.setAttribute('aParticle', new THREE.InstancedBufferAttribute(layout.particle, 3));
  geometry.setAttribute('aSize', new THREE.InstancedBufferAttribute(layout.size, 1));
  geometry.setAttribute('aColor', new THREE.InstancedBufferAttribute(layout.color, 3));
  geometry.setAttribute('aRate', new THREE.InstancedBufferAttribute(layout.rate, 1));
  geometry.instanceCount = layout.count;
  // Particles move in the shader; a generous bound keeps them from being culled.
  let extent = 0;
  for (let k = 0; k < layout.count; k += 1) {
    extent = Math.max(extent, Math.abs(layout.particle[3 * k]) + Math.abs(layout.particle[3 * k + 2]) + layout.size[k]);
  }
  geometry.boundingSphere = new THREE.Sphere(new THREE.Vector3(), extent * 1.01 + 1e-6);
  return geometry;
}
