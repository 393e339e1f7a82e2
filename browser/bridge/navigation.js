// The page bridge's navigations (see core.js).
//
// Navigations. A request during which the page builds a form's data (the
// `formdata` event: a form submitted by its button, by submit() or
// requestSubmit() in a handler, but also a page's own `new FormData(form)`)
// or starts a navigation of another document (the navigation's `navigate`
// event: a link followed, `location` set) answers with `nav`, a number. A
// form's submission begins in a task of its own after the request has
// answered, so the host takes the page as loading from then on. Once the page
// knows that no navigation began after all, it reports { doc, nonav: nav }.

const nvkNavigation = (() => {
    const { docId } = nvkCore;

    // Navigations a request may have started; see the header.
    let inRequest = false;
    let requestNavigates = false;
    let navigations = 0;          // navigate events of another document
    let lastNavigate = null;
    let lastNav = 0;

    window.addEventListener('formdata', () => {
        if (inRequest)
            requestNavigates = true;
    }, true);
    if (window.navigation) {
        window.navigation.addEventListener('navigate', (e) => {
            if (e.destination.sameDocument)
                return;
            navigations++;
            lastNavigate = e;
            if (inRequest)
                requestNavigates = true;
        });
    }

    // A form's submission begins in a task queued as it was submitted; a
    // few turns later the page knows whether it began. A navigation that did
    // begin the host sees start; one the page cancelled in its own navigate
    // handler counts as none.
    function watchNavigation(nav, since) {
        let turns = 0;
        const check = () => {
            if (navigations > since && !lastNavigate.defaultPrevented)
                return;
            if (++turns < 5) {
                setTimeout(check, 10);
                return;
            }
            console.debug(nvkToken + JSON.stringify({ doc: docId, nonav: nav }));
        };
        setTimeout(check, 0);
    }

    // A request begins: the navigations it starts are its own. Returns how
    // many the document had seen before it.
    function begin() {
        inRequest = true;
        requestNavigates = false;
        return navigations;
    }

    // The request has answered: whether it may have started a navigation.
    function end() {
        inRequest = false;
        return requestNavigates;
    }

    // The number of a request that may have started a navigation, watched
    // until the page knows whether one began.
    function watch(since) {
        const nav = ++lastNav;
        watchNavigation(nav, since);
        return nav;
    }

    // The requests the page's scripts send (fetch, XMLHttpRequest) are
    // reported as each ends, { doc, ended: url }: the host saw them leave
    // and waits for the site's answer to the one that carried a photo.
    // The resource timeline is the document's own, whichever world reads
    // it; an observer sees each entry once, however full the page keeps
    // its buffer.
    if (typeof PerformanceObserver === 'function') {
        try {
            new PerformanceObserver((list) => {
                for (const entry of list.getEntries()) {
                    if (entry.initiatorType !== 'fetch' && entry.initiatorType !== 'xmlhttprequest')
                        continue;
                    console.debug(nvkToken + JSON.stringify({
                        doc: docId, ended: String(entry.name).slice(0, 4096) }));
                }
            }).observe({ type: 'resource' });
        } catch (e) {
            // A document without a resource timeline reports no ends; the
            // host's wait then runs to its bound.
        }
    }

    return { begin, end, watch };
})();
