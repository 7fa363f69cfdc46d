// Texts between the page and the game cross as UTF-8 bytes with their length, in the game's
// heap: never as C strings, which a NUL inside would cut short, and never on the wasm stack,
// which a long text would overflow (ccall's 'string' arguments go there). A text longer than
// the game takes is not copied at all; the game hears only its length and refuses it.
var nimboTextLimit = 4 << 20;  // the game sets its own at start-up
var nimboEncoder = new TextEncoder(), nimboDecoder = new TextDecoder();

// [address, bytes]: a copy the caller frees, or address 0 when the text is refused (longer
// than the limit, or no room in the heap). A text is measured in bytes only when it may fit.
function nimboTextCopy(text) {
  var s = String(text), n = s.length, p = 0;
  if (n <= nimboTextLimit) {
    var bytes = nimboEncoder.encode(s);
    n = bytes.length;
    if (n <= nimboTextLimit && (p = _malloc(n + 1))) {
      HEAPU8.set(bytes, p);
      HEAPU8[p + n] = 0;
    }
  }
  return [p, n];
}

// For the game's imports: the copy's address, with its length written at `sizeAt`.
function nimboTextIn(text, sizeAt) {
  var c = nimboTextCopy(text);
  HEAPU32[sizeAt >> 2] = c[1];
  return c[0];
}

function nimboTextOut(p, n) {
  return nimboDecoder.decode(HEAPU8.subarray(p, p + n));
}

// Calls an export of the game with each text as an address and a length, and frees the copies.
function nimboCallWithTexts(fn, texts) {
  var args = [];
  for (var i = 0; i < texts.length; i++) {
    var c = nimboTextCopy(texts[i] == null ? '' : texts[i]);
    args.push(c[0], c[1]);
  }
  try {
    return fn.apply(null, args);
  } finally {
    for (var j = 0; j < args.length; j += 2) if (args[j]) _free(args[j]);
  }
}

// The game's entry points for the page (index.html names them on window).
Module['nimboBridge'] = function (name, arg) { return nimboCallWithTexts(_nimbo_bridge, [name, arg]); };
Module['nimboAction'] = function (name) { return nimboCallWithTexts(_nimbo_action, [name]); };
