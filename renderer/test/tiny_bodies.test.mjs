import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { TinyBodies } from '../js/tiny_bodies.js';

test('tiny bodies: specks as points of their diameter and colour, the others as instanced spheres of their finish', () => {
  const finishes = [{ material: { roughness: 0.7 } }, { material: { roughness: 0.95 } }];
  const node = (k) => ({ tinyFinish: finishes[k % 2], tinyColor: () => new THREE.Color(k / 10, 0.5, 1) });
  const nodes = Array.from({ length: 6 }, (_, k) => node(k));
  const root = new THREE.Group();
  const tiny = new TinyBodies(root, new THREE.SphereGeometry(1, 10, 6), nodes);
  for (const frame of [[0.5, 1.9, 2, 5.9, 1.5, 3], [1, 1, 1, 1, 1, 1], [4, 4, 4, 4, 4, 4]]) {
    tiny.begin();
    frame.forEach((radiusPx, k) => tiny.add(nodes[k], new THREE.Vector3(k, 2 * k, 3 * k), 0.1, radiusPx));
    tiny.end({ light: new THREE.Vector3(9, 9, 9), ambient: 0.07, pixelRatio: 2 });
    const specks = frame.map((r, k) => [r, k]).filter(([r]) => r < 2);
    const points = root.children.find((child) => child.isPoints);
    const { position, color, size } = points.geometry.attributes;
    assert.equal(points.geometry.drawRange.count, specks.length);
    assert.equal(points.visible, specks.length > 0);
    specks.forEach(([r, k], i) => {
      assert.deepEqual([...position.array.subarray(3 * i, 3 * i + 3)], [k, 2 * k, 3 * k]);
      assert.equal(color.array[3 * i], Math.fround(k / 10));
      assert.equal(size.array[i], Math.fround(2 * r), 'the diameter');
    });
    assert.equal(points.material.uniforms.uPixelRatio.value, 2);
    const spheres = [...tiny.parts()].map((part) => part.mesh.count);
    const expected = finishes.map((f) => frame.filter((r, k) => r >= 2 && nodes[k].tinyFinish === f).length);
    assert.deepEqual(spheres, expected);
  }
});
