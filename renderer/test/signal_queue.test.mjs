import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SignalQueue } from '../js/signal_queue.js';

test('a signal raised while the backlog drains is delivered after the backlog', () => {
  const queue = new SignalQueue();
  const seen = [];
  queue.call('a', [1]);
  queue.call('b', [2]);
  queue.deliverTo({
    a: (n) => { seen.push(['a', n]); queue.call('c', [3]); },
    b: (n) => seen.push(['b', n]),
    c: (n) => seen.push(['c', n]),
  });
  assert.deepEqual(seen, [['a', 1], ['b', 2], ['c', 3]]);
  assert.equal(queue.pending.length, 0);
});
