// What a hostile or careless page asks of the browser as soon as it loads:
// a window, a download, the camera and the location. None of it is the
// tool's business; the page goes on whatever the answers.
(() => {
    'use strict';
    window.foreignAnswers = [];
    const note = (what) => window.foreignAnswers.push(what);
    try {
        note('window:' + (window.open('http://popup.ailleurs.test/', '_blank') === null ? 'none' : 'opened'));
    } catch (e) {
        note('window:' + e.name);
    }
    document.getElementById('export').click();
    if (navigator.mediaDevices && navigator.mediaDevices.getUserMedia) {
        navigator.mediaDevices.getUserMedia({ video: true, audio: true })
            .then(() => note('camera:granted'), (e) => note('camera:' + e.name));
    } else {
        note('camera:unavailable');
    }
    if (navigator.geolocation) {
        navigator.geolocation.getCurrentPosition(() => note('location:granted'),
            (e) => note('location:' + e.code));
    }
})();
