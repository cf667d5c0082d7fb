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

export class TinyBodies {
  // nodes: the bodies that may be drawn here (each answers `tinyFinish` and `tinyColor()`).
  constructor(parent, geometry, nodes) {
    this.parent = parent;
    this.batches = new Map();
    for (const node of nodes) {
      const finish = node.tinyFinish;
      const batch = this.batches.get(finish) ?? { capacity: 0, count: 0, mesh: null };
      batch.capacity += 1;
      this.batches.set(finish, batch);
    }
    for (const [finish, batch] of this.batches) {
      batch.mesh = new THREE.InstancedMesh(geometry, new THREE.MeshStandardMaterial({ ...finish.material }), batch.capacity);
      batch.mesh.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
      batch.mesh.setColorAt(0, new THREE.Color());
      batch.mesh.instanceColor.setUsage(THREE.DynamicDrawUsage);
      // Instances spread over the whole system: the mesh's own bounds would cull them wrongly.
      batch.mesh.frustumCulled = false;
      batch.mesh.count = 0;
      batch.mesh.name = 'tiny bodies';
      parent.add(batch.mesh);
    }
    this.matrix = new THREE.Matrix4();
    this.scale = new THREE.Vector3();
    this.rotation = new THREE.Quaternion();
  }

  begin() {
    for (const batch of this.batches.values()) batch.count = 0;
  }

  // Draws `node` as a sphere of `radius` at `position` (relative to the camera's origin) this frame.
  add(node, position, radius) {
    const batch = this.batches.get(node.tinyFinish);
    const index = batch.count;
    batch.count += 1;
    this.matrix.compose(position, this.rotation, this.scale.setScalar(Math.max(radius, 1e-9)));
    batch.mesh.setMatrixAt(index, this.matrix);
    batch.mesh.setColorAt(index, node.tinyColor());
  }

  end() {
    for (const batch of this.batches.values()) {
      batch.mesh.count = batch.count;
      batch.mesh.visible = batch.count > 0;
      if (batch.count === 0) continue;
      batch.mesh.instanceMatrix.clearUpdateRanges();
      batch.mesh.instanceMatrix.addUpdateRange(0, batch.count * 16);
      batch.mesh.instanceMatrix.needsUpdate = true;
      batch.mesh.instanceColor.clearUpdateRanges();
      batch.mesh.instanceColor.addUpdateRange(0, batch.count * 3);
      batch.mesh.instanceColor.needsUpdate = true;
    }
  }

  dispose() {
    for (const batch of this.batches.values()) {
      batch.mesh.material.dispose();
      batch.mesh.dispose();
      batch.mesh.removeFromParent();
    }
    this.batches.clear();
  }
}
