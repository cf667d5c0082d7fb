// The camera: smooth focus moves, following a body, the home view, and a floating origin.
// The scene is drawn relative to the point the camera looks at (`origin`, in scene doubles),
// so that float32 on the GPU stays precise wherever in a large (true-scale) system one looks.

import * as THREE from 'three';
import { homeViewDirection } from './home_view.js';

const FOCUS_SECONDS = 1.2;

const ease = (t) => (t < 0.5 ? 4 * t * t * t : 1 - (-2 * t + 2) ** 3 / 2);

export class CameraRig {
  constructor(camera, controls) {
    this.camera = camera;
    this.controls = controls;
    this.origin = [0, 0, 0];
    this.followId = null;
    this.transition = null;
    this.homeDistance = 400;
    this.controls.target.set(0, 0, 0);
    this.goHome();
  }

  get targetWorld() {
    const t = this.controls.target;
    return [this.origin[0] + t.x, this.origin[1] + t.y, this.origin[2] + t.z];
  }

  distance() {
    return this.camera.position.distanceTo(this.controls.target);
  }

  setHomeDistance(distance) {
    this.homeDistance = Math.max(distance, 1e-3);
  }

  // Overview of the system from above its plane, looking at the scene origin.
  goHome() {
    this.transition = null;
    const offset = new THREE.Vector3(...homeViewDirection()).multiplyScalar(-this.homeDistance);
    this.origin = [0, 0, 0];
    this.controls.target.set(0, 0, 0);
    this.camera.position.copy(offset);
    this.camera.up.set(0, 1, 0);
    this.camera.lookAt(0, 0, 0);
    this.controls.update();
  }

  focus(id, viewDistance) {
    this.transition = {
      id,
      from: this.targetWorld,
      fromDistance: Math.max(this.distance(), 1e-6),
      toDistance: Math.max(viewDistance, 1e-6),
      elapsed: 0,
    };
  }

  follow(id) {
    this.followId = id;
  }

  release() {
    this.followId = null;
  }

  cancelMoves() {
    this.transition = null;
  }

  // positionOf(id) -> scene doubles or null; call once per frame before drawing.
  update(dt, positionOf, minDistanceOf) {
    const target = this.controls.target;
    const t = this.transition;
    if (t) {
      const destination = positionOf(t.id);
      if (!destination) {
        this.transition = null;
      } else {
        t.elapsed += dt;
        const k = ease(Math.min(t.elapsed / FOCUS_SECONDS, 1));
        const world = t.from.map((v, i) => v + (destination[i] - v) * k);
        const distance = t.fromDistance * (t.toDistance / t.fromDistance) ** k;
        const direction = this.camera.position.clone().sub(target).normalize();
        target.set(world[0] - this.origin[0], world[1] - this.origin[1], world[2] - this.origin[2]);
        this.camera.position.copy(target).addScaledVector(direction, distance);
        if (k >= 1) this.transition = null;
      }
    } else if (this.followId !== null) {
      const destination = positionOf(this.followId);
      if (destination) {
        const shift = new THREE.Vector3(
          destination[0] - this.origin[0] - target.x,
          destination[1] - this.origin[1] - target.y,
          destination[2] - this.origin[2] - target.z,
        );
        target.add(shift);
        this.camera.position.add(shift);
      }
    }
    const guarded = this.transition?.id ?? this.followId;
    this.controls.minDistance = guarded !== null && guarded !== undefined ? minDistanceOf(guarded) : 1e-4;
    this.controls.update();
    this.rebase();
    this.camera.near = Math.max(this.distance() * 1e-4, 1e-6);
    this.camera.updateProjectionMatrix();
  }

  // Moves the origin to the looked-at point: everything drawn shifts by the same amount.
  rebase() {
    const target = this.controls.target;
    this.origin = [this.origin[0] + target.x, this.origin[1] + target.y, this.origin[2] + target.z];
    this.camera.position.sub(target);
    target.set(0, 0, 0);
  }
}
