// Bodies a few pixels across, drawn together: one instanced sphere mesh per surface finish,
// each instance in the body's mean surface colour. At that size a sphere shows its colour and
// its lit side, nothing of its surface, so thousands of distant moons cost a few draw calls
// instead of one each.

import * as THREE from 'three';

// Mean colour of a painted surface, in linear RGB; one pass over each canvas.
const meanColors = new WeakMap();

export function meanCanvasColor(canvas) {
  let color = meanColors.get(canvas);
  if (!color) {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const sum = [0, 0, 0];
    for (let k = 0; k < data.length; k += 4) {
      sum[0] += data[k];
      sum[1] += data[k + 1];
      sum[2] += data[k + 2];
    }
    const n = Math.max(data.length / 4, 1) * 255;
    color = new THREE.Color().setRGB(sum[0] / n, sum[1] / n, sum[2] / n, THREE.SRGBColorSpace);
    meanColors.set(canvas, color);
  }
  return color;
}

// Bodies under this radius on screen (pixels) are drawn with the coarsest sphere: its corners
// stray less than half a pixel from the round outline there.
export const SPECK_PX = 2;

function instancedMesh(geometry, finish, capacity) {
  const mesh = new THREE.InstancedMesh(geometry, new THREE.MeshStandardMaterial({ ...finish.material }), capacity);
  mesh.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
  mesh.setColorAt(0, new THREE.Color());
  mesh.instanceColor.setUsage(THREE.DynamicDrawUsage);
  // Instances spread over the whole system: the mesh's own bounds would cull them wrongly.
  mesh.frustumCulled = false;
  mesh.count = 0;
  mesh.name = 'tiny bodies';
  return mesh;
}

export class TinyBodies {
  // nodes: the bodies that may be drawn here (each answers `tinyFinish` and `tinyColor()`);
  // geometries: { speck, small }, spheres for bodies under SPECK_PX and the others.
  constructor(parent, geometries, nodes) {
    this.parent = parent;
    this.batches = new Map();
    const capacities = new Map();
    for (const node of nodes) capacities.set(node.tinyFinish, (capacities.get(node.tinyFinish) ?? 0) + 1);
    for (const [finish, capacity] of capacities) {
      const parts = [geometries.speck, geometries.small].map((geometry) => ({ count: 0, mesh: instancedMesh(geometry, finish, capacity) }));
      for (const part of parts) parent.add(part.mesh);
      this.batches.set(finish, parts);
    }
    this.matrix = new THREE.Matrix4();
    this.scale = new THREE.Vector3();
    this.rotation = new THREE.Quaternion();
  }

  * parts() {
    for (const parts of this.batches.values()) yield* parts;
  }

  begin() {
    for (const part of this.parts()) part.count = 0;
  }

  // Draws `node` as a sphere of `radius` (`radiusPx` on screen) at `position` (relative to the
  // camera's origin) this frame.
  add(node, position, radius, radiusPx) {
    const part = this.batches.get(node.tinyFinish)[radiusPx < SPECK_PX ? 0 : 1];
    const index = part.count;
    part.count += 1;
    this.matrix.compose(position, this.rotation, this.scale.setScalar(Math.max(radius, 1e-9)));
    part.mesh.setMatrixAt(index, this.matrix);
    part.mesh.setColorAt(index, node.tinyColor());
  }

  end() {
    for (const { mesh, count } of this.parts()) {
      mesh.count = count;
      mesh.visible = count > 0;
      if (count === 0) continue;
      mesh.instanceMatrix.clearUpdateRanges();
      mesh.instanceMatrix.addUpdateRange(0, count * 16);
      mesh.instanceMatrix.needsUpdate = true;
      mesh.instanceColor.clearUpdateRanges();
      mesh.instanceColor.addUpdateRange(0, count * 3);
      mesh.instanceColor.needsUpdate = true;
    }
  }

  dispose() {
    for (const { mesh } of this.parts()) {
      mesh.material.dispose();
      mesh.dispose();
      mesh.removeFromParent();
    }
    this.batches.clear();
  }
}
