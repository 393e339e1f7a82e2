// The page side of the tool's late-bound calls.
//
// This script runs in the tool's own isolated world, once in every new
// document of the main frame, so page scripts can neither see nor change it.
// The host prepends two lines: the strict-mode directive, which is only in
// force as the script's first statement, and one defining `nvkToken`, a
// secret that marks the host's own console reports.
//
// The script is kept as sources by concern, each a module of its own: a
// function run once that keeps its state to itself and returns what the
// others may use. This one, nvkCore, has the handles, values, member calls,
// bounds and reports; the others are navigation.js, forms.js, filefields.js
// and request.js (nvkBridge, the request entry). They are joined at build
// time into the one script the host injects, in the order that
// browser/CMakeLists.txt gives: each uses only those before it.
//
// Handles. Every page object the host holds is a handle: the document's id
// (random, made here) and an index into `handles`. Index 0 is the document.
// A new handle is made for every object a call returns; the host frees it
// when its last reference goes. A handle of another document (the page was
// navigated, reloaded or its renderer replaced) is "gone".
//
// Requests. The host runs `nvkBridge.request(REQUEST)`, REQUEST being JSON:
//   { op: "invoke", doc, h, name, kind, args, free }
//       kind "method": call the member with args; "get": read it;
//       "methodget": call it if it is a function, read it otherwise;
//       "put": assign args[0] to it.
//   { op: "is", doc, h, cls, free }   instanceof a whitelisted DOM class
//   { op: "release", doc, free }
//   { op: "count" }                   how many handles are held (diagnostic)
// `free`, { doc, handles }, lists handles to release before anything else.
// Member names resolve without regard to letter case; a few members of the
// classic document model that the standard DOM lacks are provided here
// (see classicMember).
//
// Answers. Every answer is a JSON text, an envelope the host checks:
//   { ok: true,  doc, value }
//   { ok: false, doc, error: { kind, message, name } }
// kind is "unknownname", "notcallable", "exception" (the page threw),
// "gone" or "badrequest". Values and arguments are encoded as
//   { t: "empty" } { t: "null" } { t: "int", v } { t: "num", v }
//   { t: "bool", v } { t: "str", v } { t: "obj", h } (arguments: also doc)
// A number that JSON cannot carry (NaN, Infinity) travels as its text.
//
// Bounds. No page can make an answer hold the host's memory or thread: a
// text (a value, a name, an error's message) longer than 1 Mi characters is
// cut there and ends "…[N caractères coupés]"; the texts of one answer keep
// to 4 Mi characters together, those past it being cut to their mark alone;
// a request may ask for a lower limit than 1 Mi, textLimit (the field listing
// does, for the memo that shows its lines);
// an answer whose JSON text is still longer than 16 Mi characters is not
// sent, and the request fails with kind "toolarge".
//
// Reports. The host keeps the load state without asking: on creation and at
// every readystatechange this script writes nvkToken + JSON
// { doc, state, url } to the console at debug level ({ doc, settled } for a
// field set, see setfield; { doc, nonav } and { doc, ended }, see
// navigation.js).

const nvkCore = (() => {
    const docId = (() => {
        const words = new Uint32Array(2);
        crypto.getRandomValues(words);
        return words[0].toString(16).padStart(8, '0') + words[1].toString(16).padStart(8, '0');
    })();

    const handles = new Map([[0, document]]);
    let nextHandle = 1;

    class BridgeError extends Error {
        constructor(kind, message) {
            super(message);
            this.kind = kind;
        }
    }

    function report() {
        console.debug(nvkToken + JSON.stringify({
            doc: docId, state: document.readyState, url: location.href,
        }));
    }

    const maxText = 1 << 20;
    const maxTexts = 4 << 20;
    const maxAnswer = 16 << 20;
    let textsLeft = maxTexts;
    let textLimit = maxText;

    // Each answer has the whole of the bounds, or the lower text limit its
    // request asks for.
    function beginAnswer(request) {
        textsLeft = maxTexts;
        textLimit = Math.min(maxText, Number(request.textLimit) > 0 ? Number(request.textLimit)
                                                                    : maxText);
    }

    function bounded(text) {
        let keep = Math.min(text.length, textLimit, textsLeft);
        if (keep === text.length) {
            textsLeft -= keep;
            return text;
        }
        // A character outside the basic plane is kept whole or not at all.
        if (keep > 0 && (text.charCodeAt(keep - 1) & 0xfc00) === 0xd800)
            keep--;
        textsLeft -= keep;
        return text.slice(0, keep) + '…[' + (text.length - keep) + ' caractères coupés]';
    }

    function encode(value) {
        if (value === undefined)
            return { t: 'empty' };
        if (value === null)
            return { t: 'null' };
        switch (typeof value) {
        case 'number':
            if (Number.isInteger(value) && value >= -2147483648 && value <= 2147483647)
                return { t: 'int', v: value };
            return { t: 'num', v: Number.isFinite(value) ? value : String(value) };
        case 'boolean':
            return { t: 'bool', v: value };
        case 'string':
            return { t: 'str', v: bounded(value) };
        case 'bigint':
        case 'symbol':
            return { t: 'str', v: bounded(String(value)) };
        default: {
            // Objects, functions, and document.all, whose typeof is
            // "undefined" although it is an object.
            const h = nextHandle++;
            handles.set(h, value);
            return { t: 'obj', h };
        }
        }
    }

    function decode(arg) {
        switch (arg.t) {
        case 'empty':
            return undefined;
        case 'null':
            return null;
        case 'int':
        case 'num':
        case 'bool':
        case 'str':
            return arg.v;
        case 'obj':
            return lookUp(arg.doc, arg.h);
        default:
            throw new BridgeError('badrequest', 'unknown argument type ' + arg.t);
        }
    }

    function lookUp(doc, h) {
        if (doc !== docId || !handles.has(h))
            throw new BridgeError('gone', 'the object has gone');
        return handles.get(h);
    }

    function fireEvent(element, name) {
        const type = String(name).replace(/^on/i, '').toLowerCase();
        return element.dispatchEvent(new Event(type, { bubbles: true, cancelable: true }));
    }

    // The classic form.item(name or index [, index]).
    function formItem(form, key, index) {
        if (typeof key === 'number')
            return form.elements.item(key);
        const found = form.elements.namedItem(String(key));
        if (found === null)
            return null;
        const which = index === undefined ? 0 : Number(index);
        if (found instanceof RadioNodeList)
            return found.item(which);
        return which === 0 ? found : null;
    }

    function classicMember(object, lowerName) {
        if (object instanceof HTMLAllCollection && lowerName === 'tags')
            return { call: (tag) => document.getElementsByTagName(String(tag)) };
        if (object instanceof HTMLFormElement && lowerName === 'item')
            return { call: (key, index) => formItem(object, key, index) };
        if (object instanceof Document && lowerName === 'parentwindow')
            return { get: () => object.defaultView };
        if (object instanceof Element && lowerName === 'fireevent')
            return { call: (name) => fireEvent(object, name) };
        return null;
    }

    // The member a name found along an element's prototype chain, by
    // prototype and lower-case name: elements of one kind share it, and a
    // scan of a large form asks the same few names of every element.
    const membersByPrototype = new WeakMap();

    function resolveOnChain(first, lowerName) {
        for (let o = first; o !== null; o = Object.getPrototypeOf(o)) {
            for (const key of Object.getOwnPropertyNames(o)) {
                if (key.toLowerCase() === lowerName)
                    return key;
            }
        }
        return undefined;
    }

    function resolve(object, name) {
        const lowerName = name.toLowerCase();
        const classic = classicMember(object, lowerName);
        if (classic)
            return classic;
        if (name in object)
            return { key: name };
        let key;
        if (object instanceof Element && Object.getOwnPropertyNames(object).length === 0) {
            const prototype = Object.getPrototypeOf(object);
            let members = membersByPrototype.get(prototype);
            if (!members) {
                members = new Map();
                membersByPrototype.set(prototype, members);
            }
            if (!members.has(lowerName))
                members.set(lowerName, resolveOnChain(prototype, lowerName));
            key = members.get(lowerName);
        } else {
            key = resolveOnChain(object, lowerName);
        }
        if (key === undefined)
            throw new BridgeError('unknownname', name);
        return { key };
    }

    function invoke(object, name, kind, args) {
        const member = resolve(object, name);
        if (kind === 'put') {
            if (!member.key)
                throw new BridgeError('notcallable', name);
            object[member.key] = args[0];
            return undefined;
        }
        if (member.call) {
            if (kind === 'get')
                return member.call;
            return member.call(...args);
        }
        const value = member.get ? member.get() : object[member.key];
        if (kind === 'get')
            return value;
        if (typeof value === 'function')
            return value.apply(object, args);
        if (kind === 'methodget')
            return value;
        throw new BridgeError('notcallable', name);
    }

    const classes = new Set([
        'Document', 'HTMLDocument', 'HTMLCollection', 'HTMLAllCollection', 'HTMLFormElement',
        'HTMLElement', 'HTMLInputElement', 'HTMLSelectElement', 'HTMLTextAreaElement', 'Window',
    ]);

    function isInstance(object, cls) {
        if (!classes.has(cls))
            throw new BridgeError('badrequest', 'unknown class ' + cls);
        return object instanceof globalThis[cls];
    }

    function errorInfo(e) {
        if (e instanceof BridgeError)
            return { kind: e.kind, message: bounded(e.message), name: '' };
        if (e !== null && typeof e === 'object' && 'message' in e)
            return { kind: 'exception', message: bounded(String(e.message)), name: bounded(String(e.name)) };
        return { kind: 'exception', message: bounded(String(e)), name: '' };
    }

    report();
    document.addEventListener('readystatechange', report);
    return {
        docId, handles, BridgeError, maxAnswer, beginAnswer, bounded, encode, decode, lookUp,
        invoke, isInstance, errorInfo,
    };
})();
