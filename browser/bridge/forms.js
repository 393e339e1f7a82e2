// The page bridge's form operations (see core.js).
//
// Form scans. { op: "scan", doc, what, name } walks the document's forms in
// this world, each step the same member call an "invoke" would make, and
// answers in one round trip what a walk of one call per step would have met:
//   what "hasforms": { forms } or { stop }
//   what "find":     { forms, candidates: [{ f, i, name, type }] } or { stop }
//   what "list":     { forms, entries: [{ name, type, value }] } or { stop }
// A step's outcome is { v: value } or { e: error, step: member name }. "find" keeps only the
// elements whose name may be the one asked for (the host compares exactly),
// up to the first one whose name cannot be read; "list" keeps every element
// up to the first whose name or type cannot be read. stop: { step, e } is a
// step before the elements (the forms, their count, a form) that failed.
//
// { op: "setfield", doc, h, name, index, value, checked, serial[, label] } sets a
// field of the form h as the setter's calls do one by one: item(name, index),
// then by tag the checked state or the value, then for an input or a list the
// call FireEvent("ONCHANGE"), whose failure is ignored. Once the field is
// set and before the change event, it reports { doc, settled: serial }, so
// that the host knows the field was set when a change handler outlasts the
// call's time bound. It answers { set: false } when the form has no such
// field, { set: true }, { stop: { kind: "cast" } } for an item that is no
// element, or { stop: { step, e } } for a call that failed. A list is set
// to label's entry when no entry has value and an entry shows label.
// { op: "callat", doc, f, i, method } calls forms.Item(f).Item(i).method()
// and answers {} or { stop: { step, e } }.

const nvkForms = (() => {
    const { docId, encode, lookUp, invoke, errorInfo } = nvkCore;

    // One step of a scan: the value the member call gives, or its error as
    // a request would report it.
    function step(object, name, kind, args) {
        try {
            // Only objects are called; document.all is one although its
            // typeof says "undefined".
            const isObject = typeof object === 'object' || typeof object === 'function' ||
                object instanceof HTMLAllCollection;
            if (object === null || !isObject)
                return { e: { kind: 'badtarget', message: '', name: '' }, step: name };
            return { v: invoke(object, name, kind, args) };
        } catch (e) {
            return { e: errorInfo(e), step: name };
        }
    }

    class ScanStop extends Error {
        constructor(stepName, e) {
            super(stepName);
            this.stop = { step: stepName, e };
        }
    }

    // A step that must succeed for the operation to go on.
    function must(stepName, object, name, kind, args) {
        const result = step(object, name, kind, args || []);
        if (result.e)
            throw new ScanStop(stepName, result.e);
        return result.v;
    }

    const surrogate = /[\uD800-\uDFFF]/;

    function scan(request) {
        const doc = lookUp(request.doc, 0);
        const all = must('all', doc, 'all', 'methodget');
        const tags = must('tags', all, 'tags', 'method', ['FORM']);
        if (must('Length', tags, 'Length', 'methodget') == 0)
            return { forms: false };
        if (request.what === 'hasforms')
            return { forms: true };
        const forms = must('forms', doc, 'forms', 'methodget');
        const lastForm = Number(must('Length', forms, 'Length', 'methodget')) - 1;
        const found = [];
        const result = () => (request.what === 'find' ? { forms: true, candidates: found }
                                                     : { forms: true, entries: found });
        for (let f = 0; f <= lastForm; ++f) {
            const form = must('Item', forms, 'Item', 'method', [f]);
            const lastElement = Number(must('Length', form, 'Length', 'methodget')) - 1;
            for (let i = 0; i <= lastElement; ++i) {
                const element = step(form, 'Item', 'method', [i]);
                const read = (name) => (element.e ? element : step(element.v, name, 'methodget', []));
                if (request.what === 'find') {
                    const name = read('Name');
                    const wanted = name.e || typeof name.v !== 'string' || name.v === request.name ||
                        surrogate.test(name.v);
                    if (!wanted)
                        continue;
                    found.push({ f, i, name: outcome(name), type: outcome(read('Type')) });
                    if (name.e)
                        return result();
                } else {
                    const name = read('name');
                    const type = name.e ? undefined : read('type');
                    const value = name.e || type.e ? undefined : read('value');
                    found.push({ name: outcome(name), type: outcome(type), value: outcome(value) });
                    if (name.e || type.e)
                        return result();
                }
            }
        }
        return result();
    }

    // The change event after a setting: a page whose handler fails still
    // has its value.
    function notifyChange(element, serial) {
        console.debug(nvkToken + JSON.stringify({ doc: docId, settled: serial }));
        try {
            invoke(element, 'FireEvent', 'method', ['ONCHANGE']);
        } catch (e) {
            // Ignored, as the setter ignores it.
        }
        return { set: true };
    }

    // The words of a list's entry, for comparing a label with what the page
    // shows: no case, no accents, blanks folded.
    function plainWords(text) {
        return String(text).normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase()
            .replace(/\s+/g, ' ').trim();
    }

    // The value a list is set to: the one asked for, or, when no entry has
    // it and the request names the entry's label too, the value of the
    // entry that shows that label.
    function selectValue(list, request) {
        if (typeof request.label !== 'string' || request.label === '')
            return request.value;
        const options = Array.from(list.options);
        if (options.some((option) => option.value === request.value))
            return request.value;
        const wanted = plainWords(request.label);
        const shown = options.find((option) => plainWords(option.text) === wanted);
        return shown ? shown.value : request.value;
    }

    function setField(request) {
        const form = lookUp(request.doc, request.h);
        const el = must('item', form, 'item', 'method', [request.name, request.index]);
        if (el === null || el === undefined)
            return { set: false };
        if (!(el instanceof HTMLElement))
            return { stop: { kind: 'cast' } };
        const put = (name, value) => must(name, el, name, 'put', [value]);
        const tag = must('tagName', el, 'tagName', 'get');
        if (tag === 'INPUT') {
            const type = must('type', el, 'type', 'get');
            if (type === 'radio' || type === 'checkbox')
                put('checked', request.checked);
            else
                put('value', request.value);
            return notifyChange(el, request.serial);
        }
        if (tag === 'SELECT') {
            put('value', selectValue(el, request));
            return notifyChange(el, request.serial);
        }
        if (tag === 'TEXTAREA')
            put('value', request.value);
        return { set: true };
    }

    // forms.Item(f).Item(i), each step as an "invoke" would make it.
    function lookUpElement(request) {
        const doc = lookUp(request.doc, 0);
        const forms = must('forms', doc, 'forms', 'methodget');
        const form = must('Item', forms, 'Item', 'method', [request.f]);
        return must('Item', form, 'Item', 'method', [request.i]);
    }

    function callAt(request) {
        const element = lookUpElement(request);
        must(request.method, element, request.method, 'method');
        return {};
    }

    // The operations made of steps: a step that must succeed and fails ends
    // the operation with { stop }. Their answers are sent as they are.
    const steppedOperations = new Map([['scan', scan], ['setfield', setField], ['callat', callAt]]);

    function runStepped(operation, request) {
        try {
            return operation(request);
        } catch (e) {
            if (e instanceof ScanStop)
                return { stop: e.stop };
            throw e;
        }
    }

    function outcome(o) {
        if (o === undefined)
            return undefined;
        return o.e ? { e: o.e, step: o.step } : { v: encode(o.v) };
    }

    return {
        isStepped: (op) => steppedOperations.has(op),
        run: (request) => runStepped(steppedOperations.get(request.op), request),
        lookUpElement,
        isStop: (e) => e instanceof ScanStop,
    };
})();
