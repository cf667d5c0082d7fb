import { test } from 'node:test';
import assert from 'node:assert/strict';

// A document whose canvases accept any 2D drawing and draw nothing, so that the page's sprites
// and surfaces can be built here; installed before the modules that paint them are loaded.
function installFakeCanvas() {
  const gradient = { addColorStop() {} };
  const context = new Proxy({}, {
    get(target, name) {
      if (name in target) return target[name];
      if (name === 'createRadialGradient' || name === 'createLinearGradient') return () => gradient;
      if (name === 'getImageData') return (x, y, width, height) => ({ data: new Uint8ClampedArray(width * height * 4) });
      if (name === 'createImageData') return (width, height) => ({ data: new Uint8ClampedArray(width * height * 4) });
      return () => {};
    },
  });
  class FakeCanvas {
    constructor() { this.width = 0; this.height = 0; }
    getContext() { return context; }
  }
  globalThis.HTMLCanvasElement = FakeCanvas;
  globalThis.document = { createElement: () => new FakeCanvas() };
}

installFakeCanvas();
const THREE = await import('three');
const { SystemView } = await import('../js/system_view.js');
const { interpretPayload } = await import('../js/payload.js');
const { diffBodies } = await import('../js/payload_diff.js');
const { setSurfaceWidth } = await import('../js/surfaces.js');

function body(id, type, parent, appearance = {}) {
  return {
    id, name: id, type, parent, physical: { mass_kg: 1e24, radius_km: 60000 }, orbit: {}, appearance,
    scene: { radius: 2, orbit_radius: 10, lod: { physical_radius: 2 } },
  };
}

const payload = (objects) => interpretPayload({ name: 'Test', scale_mode: 'compact', environment: {}, objects, populations: [] });
const viewer = () => ({ scene: new THREE.Scene(), quality: { detailedBodyLimit: 400 }, bakeBackdrop() {} });

// What a body draws: its sphere, then whatever glows, atmospheres and rings it has.
function drawn(view, id, shownOnly = false) {
  const parts = [];
  view.bodies.get(id).group.traverse((object) => {
    if ((object.isMesh || object.isSprite) && (object.visible || !shownOnly)) parts.push(object);
  });
  return parts.length;
}

test('system view: the first frame draws the spheres alone; ornaments follow with the sky, and at once for a body added later', () => {
  const objects = [body('sun', 'star', null), body('saturn', 'planet', 'sun', { rings: {} })];
  const view = new SystemView(payload(objects), viewer(), () => {});
  assert.equal(view.buildBodies(), true);
  assert.deepEqual([drawn(view, 'sun'), drawn(view, 'saturn')], [1, 1]);

  assert.equal(view.buildExtras(), false, 'the ornaments come first, the sky after them');
  const sun = drawn(view, 'sun');
  const saturn = drawn(view, 'saturn');
  assert.ok(sun > 1, 'the star glows');
  assert.ok(saturn > 2, 'the gas giant has its air and its rings');
  assert.equal(drawn(view, 'saturn', true), saturn);

  while (!view.buildExtras());
  setSurfaceWidth(16);
  const edited = payload([...objects, body('kronos', 'planet', 'sun', { rings: {} })]);
  view.update(edited, diffBodies(view.payload, edited, 400));
  assert.equal(drawn(view, 'kronos'), saturn);
  assert.equal(drawn(view, 'sun'), sun);
});

test('system view: a body that is tiny when its ornaments come keeps its rings but not its air', () => {
  const objects = [body('sun', 'star', null), body('saturn', 'planet', 'sun', { rings: {} })];
  const shown = (tinyFirst) => {
    const view = new SystemView(payload(objects), viewer(), () => {});
    view.buildBodies();
    const saturn = view.bodies.get('saturn');
    if (tinyFirst) saturn.useGeometry(view.tinyGeometry, true);
    view.buildExtras();
    if (!tinyFirst) saturn.useGeometry(view.tinyGeometry, true);
    const geometries = new Set(saturn.sphereMeshes.map((mesh) => mesh.geometry));
    return { drawn: drawn(view, 'saturn', true), geometries: geometries.size };
  };
  assert.deepEqual(shown(true), shown(false));
  assert.deepEqual(shown(true), { drawn: 2, geometries: 1 });
});

// The scene a view holds, in an order that does not depend on how it was built: each body's
// drawn parts, and the orbit lines (all of them shown) and tiny-body batches shared between
// bodies.
function sceneOf(view) {
  const part = (object) => [
    object.type, object.material?.type, object.visible, object.geometry?.type,
    object.material?.color?.getHexString(), object.material?.uniforms?.uColor?.value.getHexString(),
    object.material?.map?.image ? 'painted' : null, JSON.stringify(object.scale), JSON.stringify(object.rotation),
  ].join(' ');
  const bodies = [...view.bodies].sort(([a], [b]) => a.localeCompare(b)).map(([id, node]) => {
    const parts = [];
    node.group.traverse((object) => { if (object !== node.group) parts.push(part(object)); });
    return [id, parts];
  });
  for (const batch of view.orbitBatches) {
    batch.ids.forEach((id, k) => batch.show(k, true));
    batch.commit();
  }
  const orbits = view.orbitBatches.map((batch) => [
    batch.parentId, batch.ids.join(','),
    Array.from(batch.lines.geometry.getAttribute('position').array).join(','),
    Array.from(batch.lines.geometry.getAttribute('color').array).join(','),
  ]).sort((a, b) => String(a[0]).localeCompare(String(b[0])));
  const tiny = [...view.tiny.parts()].map((p) => p.mesh.instanceMatrix.count);
  return { bodies, orbits, tiny, instancing: view.instancing };
}

function settledView(objects) {
  const view = new SystemView(payload(objects), viewer(), () => {});
  while (!view.buildBodies());
  while (!view.buildExtras());
  while (!view.paintSurfaces());
  return view;
}

test('system view: an edit applied in place leaves the scene a full build of the edited system has', () => {
  setSurfaceWidth(16);
  const moons = Array.from({ length: 70 }, (_, k) => body(`m${k}`, 'moon', 'jupiter'));
  const base = [body('sun', 'star', null), body('earth', 'planet', 'sun'), body('moon', 'moon', 'earth'),
    body('jupiter', 'planet', 'sun', { rings: {} }), ...moons];
  const replace = (id, record) => base.map((b) => (b.id === id ? record : b));
  const cases = [
    ['a planet recoloured and ringed', replace('earth', body('earth', 'planet', 'sun', { color: '#3366ff', rings: {} }))],
    ['a moon moved to another parent', replace('m3', body('m3', 'moon', 'earth'))],
    ['a dwarf planet added', [...base, body('ceres', 'dwarf_planet', 'sun')]],
    ['a planet deleted with its moon', base.filter((b) => b.id !== 'earth' && b.id !== 'moon')],
  ];
  for (const [name, objects] of cases) {
    const view = settledView(base);
    const edited = payload(objects);
    const diff = diffBodies(view.payload, edited, 400);
    assert.ok(diff, `${name}: applied in place`);
    view.update(edited, diff);
    assert.deepEqual(sceneOf(view), sceneOf(settledView(objects)), name);
  }
});
