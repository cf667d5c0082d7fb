// Demo mode of a plain browser (no Qt): index.html?demo=PAYLOAD[&state=STATE][&focus=ID]
// [&follow=ID][&select=ID][&days=N] reads the documents from files or URLs relative to the
// page and plays them through the stub bridge, so the page can be looked at and tested without
// the program.

function readText(url) {
  // XMLHttpRequest, unlike fetch, also reads file: URLs when the browser allows it.
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', url);
    request.onload = () => (request.status === 0 || request.status === 200
      ? resolve(request.responseText) : reject(new Error(`${url}: ${request.status}`)));
    request.onerror = () => reject(new Error(`${url} could not be read`));
    request.send();
  });
}

export async function runDemo(stub, params) {
  try {
    stub.emit('systemChanged', await readText(params.get('demo')));
    if (params.has('days')) stub.emit('speedChanged', Number(params.get('days')));
    if (params.has('state')) {
      stub.emit('gravityModeChanged', true);
      stub.emit('gravityStateChanged', await readText(params.get('state')));
    }
    if (params.has('follow')) stub.emit('followRequested', params.get('follow'), true);
    if (params.has('focus')) stub.emit('focusRequested', params.get('focus'));
    document.body.dataset.demo = 'loaded';
  } catch (error) {
    stub.log(`Renderer demo: ${error.message}`);
    document.body.dataset.demo = 'failed';
  }
}
