// The page bridge's file fields (see core.js).
//
// File fields. The characters of trusted key events typed into the armed file
// field are kept (Backspace removes one); events made by scripts, and keys
// typed anywhere else, are ignored. The host arms a field while it types into
// it, and only then:
//   { op: "arm", doc, f, i }   arms forms.Item(f).Item(i), a file field, and
//                              answers its field id (or 0: not a file field);
//                              its text starts afresh
//   { op: "disarm" }           no field is armed
// An answer carries `typed: [{ field, text }]` when the armed field's text
// changed since the last answer. The host resolves the text as a path
// and answers with
//   { op: "attach", doc, field, text, name, type, data }   data: base64, or
//   { op: "attach", doc, field, text }                     to empty the field;
// the field then holds that file alone. Every answer also carries `keys`, the
// number of trusted key events (down and up) the document has seen, so that
// the host can tell when the keys it delivered have all arrived. The typed
// text goes on growing as keys come, like the text of a field one types into;
// an attach made for a text that has grown since is dropped (-1), and the
// newer text follows. Once the field's files are no longer those of the last
// attach (the page emptied the field, put other files in it or reset its
// form), the next key starts the text afresh. An attach that changes what
// the field holds (a file in, or the field emptied) then fires `input` and
// `change` at the field, both bubbling, as a browser does when the user picks
// a file; being made by a script, they are not trusted events.

const nvkFileFields = (() => {
    const { BridgeError } = nvkCore;

    const fileFields = new Map();     // field id -> element
    const fieldIds = new WeakMap();   // element -> field id
    const typedText = new Map();      // field id -> text typed so far
    const attachedFiles = new Map();  // field id -> the files of the last attach
    const toolFilled = new Set();     // field ids that hold the tool's attach
    let typedChanged = false;
    let keysSeen = 0;

    function fieldId(element) {
        if (!fieldIds.has(element)) {
            const id = fileFields.size + 1;
            fieldIds.set(element, id);
            fileFields.set(id, element);
        }
        return fieldIds.get(element);
    }

    // Registered on the window, in the capture phase, at document creation:
    // before any listener of the page, which cannot hide a key from it.
    const countKey = (e) => {
        if (e.isTrusted)
            keysSeen++;
    };
    window.addEventListener('keyup', countKey, true);
    let armed = null;
    window.addEventListener('keydown', (e) => {
        countKey(e);
        const target = e.target;
        if (!e.isTrusted || target !== armed || target.type !== 'file')
            return;
        const id = fieldId(target);
        if (!filesAsAttached(id, target)) {
            // What the page put in the field is where the next text starts.
            typedText.delete(id);
            attachedFiles.set(id, Array.from(target.files));
        }
        let text = typedText.get(id) || '';
        if (e.key === 'Backspace')
            text = text.slice(0, -1);
        else if (e.key.length === 1 || (e.key.length === 2 && e.key.codePointAt(0) > 0xffff))
            text += e.key;
        else
            return;
        typedText.set(id, text);
        typedChanged = true;
    }, true);

    // While the tool types, a click on a file field (the page's own click(),
    // a label's) opens no chooser: the typed keys give the page the user
    // activation a chooser needs, and the host's refusal of one would empty
    // the field after the typed file went in.
    window.addEventListener('click', (e) => {
        if (armed !== null && e.target instanceof HTMLInputElement && e.target.type === 'file')
            e.preventDefault();
    }, true);

    // A file chooser the page opens while the tool works (its showPicker()
    // on a key or on the change the attach fires) is refused by the host,
    // and this engine empties the field when a chooser closes without a
    // choice. The refusal may reach the page after the typed file went in:
    // the field is given back the tool's file and the page does not see
    // the emptying. Only the engine's own events, trusted, do that; a
    // choice the user makes (files in the field) is the field's from then on.
    let swallowChange = null;
    const keepToolFile = (e) => {
        const target = e.target;
        if (!e.isTrusted || !(target instanceof HTMLInputElement) || target.type !== 'file')
            return;
        const id = fieldIds.get(target);
        if (id === undefined || !toolFilled.has(id))
            return;
        if (e.type === 'change' && swallowChange === target) {
            swallowChange = null;
            e.stopImmediatePropagation();
            return;
        }
        if (target.files.length > 0) {
            toolFilled.delete(id);
            return;
        }
        const transfer = new DataTransfer();
        for (const file of attachedFiles.get(id) || [])
            transfer.items.add(file);
        target.files = transfer.files;
        attachedFiles.set(id, Array.from(target.files));
        if (e.type === 'input')
            swallowChange = target;
        e.stopImmediatePropagation();
    };
    window.addEventListener('input', keepToolFile, true);
    window.addEventListener('change', keepToolFile, true);

    function arm(request) {
        let element;
        try {
            element = nvkForms.lookUpElement(request);
        } catch (e) {
            if (nvkForms.isStop(e))
                return 0;
            throw e;
        }
        if (!(element instanceof HTMLInputElement) || element.type !== 'file')
            return 0;
        armed = element;
        const id = fieldId(element);
        typedText.delete(id);
        attachedFiles.set(id, Array.from(element.files));
        return id;
    }

    function filesAsAttached(id, input) {
        const mine = attachedFiles.get(id) || [];
        const now = input.files;
        if (now.length !== mine.length)
            return false;
        for (let i = 0; i < now.length; ++i) {
            if (now[i] !== mine[i])
                return false;
        }
        return true;
    }

    function takeTyped() {
        if (!typedChanged)
            return undefined;
        typedChanged = false;
        return Array.from(typedText, ([field, text]) => ({ field, text }));
    }

    function attach(request) {
        const input = fileFields.get(request.field);
        if (!input)
            throw new BridgeError('gone', 'the file field has gone');
        if (typedText.get(request.field) !== request.text)
            return -1;
        const transfer = new DataTransfer();
        if (request.data !== undefined) {
            // A plain loop: a callback for each byte costs a call and a
            // string of its own, most of the attach for a photo.
            const binary = atob(request.data);
            const bytes = new Uint8Array(binary.length);
            for (let i = 0; i < binary.length; ++i)
                bytes[i] = binary.charCodeAt(i);
            transfer.items.add(new File([bytes], request.name, { type: request.type }));
        }
        const held = input.files.length;
        input.files = transfer.files;
        attachedFiles.set(request.field, Array.from(input.files));
        if (transfer.files.length > 0)
            toolFilled.add(request.field);
        else
            toolFilled.delete(request.field);
        if (held > 0 || transfer.files.length > 0) {
            input.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
            input.dispatchEvent(new Event('change', { bubbles: true }));
        }
        return transfer.files.length;
    }

    function disarm() {
        armed = null;
    }

    return { arm, disarm, attach, takeTyped, keysSeen: () => keysSeen };
})();
