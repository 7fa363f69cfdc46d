// Loading the wasm where a fetch may not. A frame sandboxed without allow-same-origin has an
// opaque origin: every fetch from it counts as cross-origin, and a plain static host sends no
// CORS headers, so fetching nimbo.wasm fails. A script may still load there, so the package
// carries nimbo.wasm.js, the same bytes as base64 text, fetched only when the wasm fetch fails.
// A page that began compiling the wasm itself (Module.nimboWasm, a promise of the module) has
// that used first. Where the page's origin is opaque the fetch could only fail, with errors in
// the console, so the script copy is loaded straight away.
if (!Module['instantiateWasm']) {
  Module['instantiateWasm'] = function (imports, receive) {
    var url = wasmBinaryFile;
    function done(result) { receive(result['instance'], result['module']); }
    function fromScript() {
      return new Promise(function (resolve, reject) {
        var s = document.createElement('script');
        s.src = url + '.js';
        s.onload = function () {
          var text = self['nimboWasmBase64'];
          self['nimboWasmBase64'] = undefined;
          if (!text) { reject(new Error(s.src + ' held no wasm')); return; }
          var raw = atob(text), bytes = new Uint8Array(raw.length);
          for (var i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
          resolve(bytes);
        };
        s.onerror = function () { reject(new Error('cannot load ' + s.src)); };
        document.head.appendChild(s);
      }).then(function (bytes) { return WebAssembly.instantiate(bytes, imports); });
    }
    function viaFetch() {
      return fetch(url, { credentials: 'same-origin' }).then(function (response) {
        if (!response.ok) throw new Error(response.status + ' for ' + url);
        var streaming = typeof WebAssembly.instantiateStreaming == 'function' &&
          (response.headers.get('Content-Type') || '').indexOf('application/wasm') == 0;
        return streaming ? WebAssembly.instantiateStreaming(response, imports)
          : response.arrayBuffer().then(function (b) { return WebAssembly.instantiate(b, imports); });
      }).catch(function (e) {
        err('nimbo: fetching the wasm failed (' + e + '); loading its script copy');
        return fromScript();
      });
    }
    // The page may have started the download and the compile before this script ran.
    var early = Module['nimboWasm'];
    Module['nimboWasm'] = undefined;
    (self['origin'] === 'null' ? fromScript() : early ? early.then(function (module) {
      return WebAssembly.instantiate(module, imports).then(function (instance) {
        return { 'instance': instance, 'module': module };
      });
    }, viaFetch) : viaFetch()).then(done, function (e) {
      err('nimbo: cannot load the wasm: ' + e);
      abort(e);
    });
    return {};
  };
}
