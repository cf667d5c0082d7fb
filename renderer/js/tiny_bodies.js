// Bodies a few pixels across, drawn together: one instanced sphere mesh per surface finish,
// each instance in the body's mean surface colour. At that size a sphere shows its colour and
// its lit side, nothing of its surface, so thousands of distant moons cost a few draw calls
// instead of one each. Specks, a pixel or two across, are round points lit by their phase: a
// software renderer draws a point for the cost of two triangles, not of a sphere's dozens.

import * as THREE from 'three';
import { speckMaterial } from './materials.js';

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

// Bodies under this radius on screen (pixels) are drawn as points.
const SPECK_PX = 2;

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

// Up to `capacity` points, each at a place (relative to the camera's origin) with a colour and a
// diameter in pixels.
class Specks {
  constructor(capacity) {
    const geometry = new THREE.BufferGeometry();
    for (const [name, size] of [['position', 3], ['color', 3], ['size', 1]]) {
      geometry.setAttribute(name, new THREE.BufferAttribute(new Float32Array(capacity * size), size)
        .setUsage(THREE.DynamicDrawUsage));
    }
    geometry.setDrawRange(0, 0);
    this.points = new THREE.Points(geometry, speckMaterial());
    this.points.frustumCulled = false;
    this.points.name = 'specks';
    this.count = 0;
  }

  add(position, color, diameterPx) {
    const { attributes } = this.points.geometry;
    const k = this.count;
    this.count += 1;
    const [p, c] = [attributes.position.array, attributes.color.array];
    [p[3 * k], p[3 * k + 1], p[3 * k + 2]] = [position.x, position.y, position.z];
    [c[3 * k], c[3 * k + 1], c[3 * k + 2]] = [color.r, color.g, color.b];
    attributes.size.array[k] = diameterPx;
  }

  end({ light, ambient, pixelRatio }) {
    const { uniforms } = this.points.material;
    uniforms.uHasLight.value = light ? 1 : 0;
    if (light) uniforms.uLight.value.copy(light);
    uniforms.uAmbient.value = ambient;
    uniforms.uPixelRatio.value = pixelRatio;
    const geometry = this.points.geometry;
    geometry.setDrawRange(0, this.count);
    this.points.visible = this.count > 0;
    for (const attribute of Object.values(geometry.attributes)) {
      attribute.clearUpdateRanges();
      attribute.addUpdateRange(0, this.count * attribute.itemSize);
      attribute.needsUpdate = true;
    }
  }

  dispose() {
    this.points.geometry.dispose();
    this.points.material.dispose();
    this.points.removeFromParent();
  }
}

export class TinyBodies {
  // nodes: the bodies that may be drawn here (each answers `tinyFinish` and `tinyColor()`);
  // geometry: the sphere of the bodies from SPECK_PX on.
  constructor(parent, geometry, nodes) {
    this.parent = parent;
    this.batches = new Map();
    const capacities = new Map();
    for (const node of nodes) capacities.set(node.tinyFinish, (capacities.get(node.tinyFinish) ?? 0) + 1);
    for (const [finish, capacity] of capacities) {
      const part = { count: 0, mesh: instancedMesh(geometry, finish, capacity) };
      parent.add(part.mesh);
      this.batches.set(finish, part);
    }
    this.specks = new Specks(nodes.length);
    parent.add(this.specks.points);
    this.matrix = new THREE.Matrix4();
    this.scale = new THREE.Vector3();
    this.rotation = new THREE.Quaternion();
  }

  // The instanced meshes, one per finish.
  parts() {
    return this.batches.values();
  }

  begin() {
    for (const part of this.parts()) part.count = 0;
    this.specks.count = 0;
  }

  // Draws `node` as a sphere of `radius` (`radiusPx` on screen) at `position` (relative to the
  // camera's origin) this frame.
  add(node, position, radius, radiusPx) {
    if (radiusPx < SPECK_PX) {
      this.specks.add(position, node.tinyColor(), 2 * radiusPx);
      return;
    }
    const part = this.batches.get(node.tinyFinish);
    const index = part.count;
    part.count += 1;
    this.matrix.compose(position, this.rotation, this.scale.setScalar(Math.max(radius, 1e-9)));
    part.mesh.setMatrixAt(index, this.matrix);
    part.mesh.setColorAt(index, node.tinyColor());
  }

  // light: the main light's place relative to the camera's origin, or null; ambient: the
  // ambient light's intensity; pixelRatio: device pixels a CSS pixel.
  end(lighting) {
    this.specks.end(lighting);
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
    this.specks.dispose();
  }
}
