// Holds the signals that arrive before their handlers exist (the channel connects while the
// 3D view is still being built) and delivers them in arrival order once the handlers are given;
// later signals go straight through.

export class SignalQueue {
  constructor() {
    this.pending = [];
    this.handlers = null;
  }

  call(signal, args) {
    if (this.handlers) this.handlers[signal](...args);
    else this.pending.push([signal, args]);
  }

  // A signal raised by a handler while the backlog drains still waits its turn behind it.
  deliverTo(handlers) {
    while (this.pending.length) {
      const [signal, args] = this.pending.shift();
      handlers[signal](...args);
    }
    this.handlers = handlers;
  }
}
