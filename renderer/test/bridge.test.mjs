import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { connectBridge, PAGE_SIGNALS } from '../js/bridge.js';

// A stand-in for Qt's client: records, in order, every connection and call the page makes.
function fakeQt() {
  const events = [];
  const object = {
    renderer_ready: () => events.push('renderer_ready'),
    select_object: (id) => events.push(`select_object ${id}`),
    log: (text) => events.push(`log ${text}`),
    report_automatic_quality: (name) => events.push(`report_automatic_quality ${name}`),
  };
  for (const signal of PAGE_SIGNALS) {
    object[signal] = {
      connect: (handler) => {
        events.push(`connect ${signal}`);
        object[signal].emit = handler;
      },
    };
  }
  globalThis.qt = { webChannelTransport: {} };
  globalThis.QWebChannel = function QWebChannel(transport, ready) {
    ready({ objects: { universeBridge: object } });
  };
  return { events, object };
}

afterEach(() => {
  delete globalThis.qt;
  delete globalThis.QWebChannel;
});

const noop = Object.fromEntries(PAGE_SIGNALS.map((s) => [s, () => {}]));

test('every signal is connected before renderer_ready is called', async () => {
  const { events } = fakeQt();
  const bridge = await connectBridge();
  assert.equal(bridge.isStub, false);
  assert.deepEqual(events, [...PAGE_SIGNALS.map((s) => `connect ${s}`), 'renderer_ready']);
  bridge.select('earth');
  assert.equal(events.at(-1), 'select_object earth');
  bridge.reportQuality('light');
  assert.equal(events.at(-1), 'report_automatic_quality light');
});

test('a program without the quality slot is not called for it', async () => {
  const { events, object } = fakeQt();
  delete object.report_automatic_quality;
  const bridge = await connectBridge();
  const before = events.length;
  assert.doesNotThrow(() => bridge.reportQuality('full'));
  assert.equal(events.length, before);
});

test('a handler that fails is logged to the program, never thrown back into the channel', async () => {
  const { events, object } = fakeQt();
  const original = console.error;
  console.error = () => {};
  try {
    const bridge = await connectBridge();
    bridge.attach({ ...noop, systemChanged: () => { throw new Error('bad payload'); } });
    assert.doesNotThrow(() => object.systemChanged.emit('{'));
  } finally {
    console.error = original;
  }
  assert.equal(events.at(-1), 'log Renderer: could not handle systemChanged: bad payload');
});

test('arguments reach the handlers unchanged', async () => {
  const { object } = fakeQt();
  const seen = [];
  const bridge = await connectBridge();
  bridge.attach({ ...noop, followRequested: (id, on) => seen.push([id, on]), speedChanged: (v) => seen.push(v) });
  object.followRequested.emit('', false);
  object.speedChanged.emit(2.5);
  assert.deepEqual(seen, [['', false], 2.5]);
});

test('without a Qt transport the page gets a stub it can drive', async () => {
  const seen = [];
  const bridge = await connectBridge();
  bridge.attach({ ...noop, focusRequested: (id) => seen.push(id) });
  assert.equal(bridge.isStub, true);
  assert.equal(bridge.stub.readyCalls, 1);
  bridge.stub.emit('focusRequested', 'mars');
  bridge.select('mars');
  assert.deepEqual(seen, ['mars']);
  assert.deepEqual(bridge.stub.selections, ['mars']);
});

test('signals sent before the handlers are attached reach them afterwards, in order', async () => {
  const { object } = fakeQt();
  const bridge = await connectBridge();
  object.systemChanged.emit('{"a":1}');
  object.speedChanged.emit(3);
  object.systemChanged.emit('{"b":2}');
  const seen = [];
  const record = (signal) => (...args) => seen.push([signal, ...args]);
  bridge.attach({ ...noop, systemChanged: record('systemChanged'), speedChanged: record('speedChanged') });
  assert.deepEqual(seen, [['systemChanged', '{"a":1}'], ['speedChanged', 3], ['systemChanged', '{"b":2}']]);
  object.speedChanged.emit(4);
  assert.deepEqual(seen.at(-1), ['speedChanged', 4]);
});

test('a queued signal that fails is logged and the rest of the queue is still delivered', async () => {
  const { events, object } = fakeQt();
  const bridge = await connectBridge();
  object.systemChanged.emit('{');
  object.focusRequested.emit('earth');
  const focused = [];
  const original = console.error;
  console.error = () => {};
  try {
    bridge.attach({ ...noop, systemChanged: () => { throw new Error('bad payload'); }, focusRequested: (id) => focused.push(id) });
  } finally {
    console.error = original;
  }
  assert.deepEqual(focused, ['earth']);
  assert.ok(events.includes('log Renderer: could not handle systemChanged: bad payload'));
});
