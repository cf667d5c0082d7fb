import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chooseQuality, isSoftwareRenderer, scaleParticles, qualityFor, QUALITY } from '../js/quality.js';
import { interpretPayload } from '../js/payload.js';

test('quality: light on software renderers, full on graphics cards, the user\'s choice wins', () => {
  const cases = [
    ['ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)', undefined, 'light'],
    ['llvmpipe (LLVM 15.0.6, 256 bits)', undefined, 'light'],
    ['Mesa softpipe', null, 'light'],
    ['ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 Direct3D11 vs_5_0 ps_5_0, D3D11)', undefined, 'full'],
    ['Mesa Intel(R) UHD Graphics 620 (KBL GT2)', undefined, 'full'],
    [undefined, undefined, 'full'],
    ['llvmpipe (LLVM 15.0.6, 256 bits)', 'full', 'full'],
    ['Mesa Intel(R) UHD Graphics 620 (KBL GT2)', 'light', 'light'],
    ['llvmpipe', 'bogus', 'light'],
    ['llvmpipe', 'toString', 'light'],
  ];
  for (const [renderer, requested, expected] of cases) {
    assert.equal(chooseQuality(renderer, requested).name, expected, `${renderer} / ${requested}`);
  }
  assert.equal(isSoftwareRenderer(42), false);
});

test('quality: light cuts particle counts in a copy and leaves the payload as it was', () => {
  const doc = {
    name: 'P',
    objects: [{ id: 'bh', type: 'black_hole', scene: { radius: 1 } }],
    populations: [{ id: 'belt', type: 'asteroid_belt', scene: { inner_radius: 5, outer_radius: 8 }, population: { count: 1000 } }],
    environment: { deep_space: { stars: { count: 20000 }, milky_way: { count: 10000 } } },
  };
  const payload = interpretPayload(doc);
  const light = scaleParticles(payload, QUALITY.light);
  assert.equal(light.populations[0].count, 350);
  assert.equal(light.deepSpace.stars.count, 7000);
  assert.equal(light.deepSpace.milkyWay.count, 3500);
  assert.equal(light.bodies[0].blackHole.diskParticles, Math.floor(payload.bodies[0].blackHole.diskParticles * 0.35));
  assert.equal(payload.populations[0].count, 1000);
  assert.equal(payload.deepSpace.stars.count, 20000);
  assert.equal(scaleParticles(payload, QUALITY.full), payload);
});

test('quality from the View menu: automatic is the page\'s own choice, unknown names are refused', () => {
  const cases = [['automatic', QUALITY.light], ['full', QUALITY.full], ['light', QUALITY.light], ['best', null],
    ['toString', null], [undefined, null], [1, null]];
  for (const [choice, expected] of cases) assert.equal(qualityFor(choice, QUALITY.light), expected, String(choice));
  assert.equal(qualityFor('automatic', QUALITY.full), QUALITY.full);
});
