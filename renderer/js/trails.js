// Gravity trails: the recent path of each body placed from gravity states, fading with age.
// Points are kept in scene doubles and drawn relative to the newest point of each trail, so
// float32 vertices stay precise far from the origin. The points between two states follow the
// path (trail_sampling.js).

import * as THREE from 'three';
import { pathPoints } from './trail_sampling.js';

const CAPACITY = 1800;

class Trail {
  constructor(color) {
    this.points = [];
    this.positions = new Float32Array(CAPACITY * 3);
    this.colors = new Float32Array(CAPACITY * 4);
    this.geometry = new THREE.BufferGeometry();
    this.geometry.setAttribute('position', new THREE.BufferAttribute(this.positions, 3).setUsage(THREE.DynamicDrawUsage));
    this.geometry.setAttribute('color', new THREE.BufferAttribute(this.colors, 4).setUsage(THREE.DynamicDrawUsage));
    this.geometry.setDrawRange(0, 0);
    this.color = color;
    this.line = new THREE.Line(this.geometry, new THREE.LineBasicMaterial({
      vertexColors: true, transparent: true, depthWrite: false, blending: THREE.AdditiveBlending,
    }));
    this.line.frustumCulled = false;
  }

  extend(points) {
    for (const point of points) {
      const last = this.points[this.points.length - 1];
      if (last && last[0] === point[0] && last[1] === point[1] && last[2] === point[2]) continue;
      this.points.push(point);
      this.dirty = true;
    }
    if (this.points.length > CAPACITY) this.points.splice(0, this.points.length - CAPACITY);
  }

  restart(point) {
    this.points = [point];
    this.dirty = true;
  }

  refresh() {
    if (!this.dirty) return;
    this.dirty = false;
    const n = this.points.length;
    const anchor = this.points[n - 1];
    for (let k = 0; k < n; k += 1) {
      const p = this.points[k];
      this.positions.set([p[0] - anchor[0], p[1] - anchor[1], p[2] - anchor[2]], 3 * k);
      const age = (k + 1) / n;
      this.colors.set([...this.color, age * age * 0.9], 4 * k);
    }
    this.geometry.attributes.position.needsUpdate = true;
    this.geometry.attributes.color.needsUpdate = true;
    this.geometry.setDrawRange(0, n);
  }

  place(origin) {
    const anchor = this.points[this.points.length - 1];
    if (anchor) this.line.position.set(anchor[0] - origin[0], anchor[1] - origin[1], anchor[2] - origin[2]);
  }

  dispose() {
    this.geometry.dispose();
    this.line.material.dispose();
    this.line.removeFromParent();
  }
}

export class TrailSet {
  constructor(parent) {
    this.group = new THREE.Group();
    this.group.name = 'gravity trails';
    parent.add(this.group);
    this.trails = new Map();
    this.offsets = new Map();
  }

  // Adds the way to the current place of each body the state lists.
  //   offsets: the state's Map id -> offset; world: Map id -> place;
  //   referenceOf(id): the listed parent an offset is from, or null.
  record(offsets, world, referenceOf, colorOf) {
    for (const id of offsets.keys()) {
      const point = world.get(id);
      if (!point) continue;
      let trail = this.trails.get(id);
      if (!trail) {
        trail = new Trail(colorOf(id));
        this.trails.set(id, trail);
        this.group.add(trail.line);
      }
      const path = pathPoints(id, point, referenceOf, this.offsets, offsets);
      if (path) trail.extend(path);
      else trail.restart(point);
    }
    this.offsets = offsets;
  }

  update(origin) {
    for (const trail of this.trails.values()) {
      trail.refresh();
      trail.place(origin);
    }
  }

  set visible(value) {
    this.group.visible = value;
  }

  clear() {
    for (const trail of this.trails.values()) trail.dispose();
    this.trails.clear();
    this.offsets = new Map();
  }

  dispose() {
    this.clear();
    this.group.removeFromParent();
  }
}
