// The page's only contact with the program: the `universeBridge` object on the Qt WebChannel.
// Connects a handler to every signal the page acts on, then calls renderer_ready. Without a
// Qt transport (a plain browser) it offers a stub with the same surface, which demo pages and
// tests drive through emit().

export const PAGE_SIGNALS = [
  'systemChanged',
  'focusRequested',
  'speedChanged',
  'followRequested',
  'gravityModeChanged',
  'gravityStateChanged',
  'orbitLinesVisibleChanged',
  'gravityTrailsVisibleChanged',
  'gravityTrailsClearRequested',
  'interactionResetRequested',
];

function describe(error) {
  return error instanceof Error ? error.message : String(error);
}

class StubBridge {
  constructor() {
    this.isStub = true;
    this.handlers = new Map();
    this.selections = [];
    this.messages = [];
    this.readyCalls = 0;
  }

  connect(signal, handler) {
    this.handlers.set(signal, handler);
  }

  emit(signal, ...args) {
    this.handlers.get(signal)?.(...args);
  }

  renderer_ready() {
    this.readyCalls += 1;
  }

  select_object(id) {
    this.selections.push(id);
  }

  log(message) {
    this.messages.push(message);
    console.info(message);
  }
}

function qtTransport() {
  const transport = globalThis.qt?.webChannelTransport;
  return transport && typeof globalThis.QWebChannel === 'function' ? transport : null;
}

// handlers: signal name -> function. Answers { select(id), log(text), isStub, stub }.
export function connectBridge(handlers) {
  return new Promise((resolve) => {
    const finish = (target, isStub) => {
      const log = (message) => {
        try {
          target.log(String(message));
        } catch (error) {
          console.error('log failed', error);
        }
      };
      for (const signal of PAGE_SIGNALS) {
        const handler = handlers[signal];
        const guarded = (...args) => {
          try {
            handler(...args);
          } catch (error) {
            console.error(signal, error);
            log(`Renderer: could not handle ${signal}: ${describe(error)}`);
          }
        };
        if (isStub) target.connect(signal, guarded);
        else if (target[signal]?.connect) target[signal].connect(guarded);
        else console.warn(`universeBridge has no signal ${signal}`);
      }
      target.renderer_ready();
      resolve({ select: (id) => target.select_object(id), log, isStub, stub: isStub ? target : null });
    };
    const transport = qtTransport();
    if (!transport) {
      finish(new StubBridge(), true);
      return;
    }
    // eslint-disable-next-line no-undef
    new QWebChannel(transport, (channel) => {
      const bridge = channel.objects.universeBridge;
      if (!bridge) {
        console.error('The program published no universeBridge; running without it.');
        finish(new StubBridge(), true);
        return;
      }
      finish(bridge, false);
    });
  });
}
