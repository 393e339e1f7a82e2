// The page bridge's request entry (see core.js): nvkBridge.request is what
// the host runs.

const nvkBridge = (() => {
    const { docId, handles, BridgeError, maxAnswer, encode, decode, lookUp, invoke, isInstance,
            errorInfo } = nvkCore;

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
        if (nvkForms.isStepped(request.op))
            return nvkForms.run(request);
        switch (request.op) {
        case 'release':
            return undefined;
        case 'count':
            return handles.size;
        case 'attach':
            if (request.doc !== docId)
                throw new BridgeError('gone', 'the object has gone');
            return nvkFileFields.attach(request);
        case 'arm':
            return nvkFileFields.arm(request);
        case 'disarm':
            nvkFileFields.disarm();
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

    function request(req) {
        const since = nvkNavigation.begin();
        nvkCore.beginAnswer(req);
        let envelope;
        let navigates = false;
        try {
            // A stepped operation's answer is already in the form the host reads.
            const value = nvkForms.isStepped(req.op) ? answer(req) : encode(answer(req));
            envelope = { ok: true, doc: docId, value };
        } catch (e) {
            envelope = { ok: false, doc: docId, error: errorInfo(e) };
        } finally {
            navigates = nvkNavigation.end();
        }
        // Nobody reads the answer to a release: what changed in the typed
        // text waits for an answer that is read.
        if (req.op !== 'release')
            envelope.typed = nvkFileFields.takeTyped();
        envelope.keys = nvkFileFields.keysSeen();
        if (navigates)
            envelope.nav = nvkNavigation.watch(since);
        const text = JSON.stringify(envelope);
        if (text.length <= maxAnswer)
            return text;
        envelope.ok = false;
        delete envelope.value;
        envelope.error = { kind: 'toolarge', message: 'answer over ' + maxAnswer + ' characters', name: '' };
        return JSON.stringify(envelope);
    }

    return { request };
})();
