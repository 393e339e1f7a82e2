// The page bridge's request entry, and the end of the module (see core.js).

    function answer(request) {
        // Handles freed by the host belong to the document it names; those of
        // an earlier document went with it.
        const free = request.free;
        if (free && free.doc === docId) {
            for (const h of free.handles) {
                if (h !== 0)
                    handles.delete(h);
            }
        }
        if (steppedOperations.has(request.op))
            return runStepped(steppedOperations.get(request.op), request);
        switch (request.op) {
        case 'release':
            return undefined;
        case 'count':
            return handles.size;
        case 'attach':
            if (request.doc !== docId)
                throw new BridgeError('gone', 'the object has gone');
            return attach(request);
        case 'arm':
            return arm(request);
        case 'disarm':
            armed = null;
            return undefined;
        case 'is':
            return isInstance(lookUp(request.doc, request.h), request.cls);
        case 'invoke': {
            const object = lookUp(request.doc, request.h);
            const args = (request.args || []).map(decode);
            return invoke(object, String(request.name), request.kind, args);
        }
        default:
            throw new BridgeError('badrequest', 'unknown operation ' + request.op);
        }
    }

    function errorInfo(e) {
        if (e instanceof BridgeError)
            return { kind: e.kind, message: bounded(e.message), name: '' };
        if (e !== null && typeof e === 'object' && 'message' in e)
            return { kind: 'exception', message: bounded(String(e.message)), name: bounded(String(e.name)) };
        return { kind: 'exception', message: bounded(String(e)), name: '' };
    }

    function request(req) {
        const since = navigations;
        inRequest = true;
        requestNavigates = false;
        textsLeft = maxTexts;
        textLimit = Math.min(maxText, Number(req.textLimit) > 0 ? Number(req.textLimit) : maxText);
        let envelope;
        try {
            // A stepped operation's answer is already in the form the host reads.
            const value = steppedOperations.has(req.op) ? answer(req) : encode(answer(req));
            envelope = { ok: true, doc: docId, value };
        } catch (e) {
            envelope = { ok: false, doc: docId, error: errorInfo(e) };
        } finally {
            inRequest = false;
        }
        // Nobody reads the answer to a release: what changed in the typed
        // text waits for an answer that is read.
        if (req.op !== 'release')
            envelope.typed = takeTyped();
        envelope.keys = keysSeen;
        if (requestNavigates) {
            envelope.nav = ++lastNav;
            watchNavigation(envelope.nav, since);
        }
        const text = JSON.stringify(envelope);
        if (text.length <= maxAnswer)
            return text;
        envelope.ok = false;
        delete envelope.value;
        envelope.error = { kind: 'toolarge', message: 'answer over ' + maxAnswer + ' characters', name: '' };
        return JSON.stringify(envelope);
    }

    report();
    document.addEventListener('readystatechange', report);
    return { request };
})();
