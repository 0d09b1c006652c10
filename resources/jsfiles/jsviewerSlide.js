// Picture viewer of the quick and trade-show slide shows (copied beside the
// page as jsviewer.js). The page holds its pictures as a hidden list:
// div#data form select[name=pictures], one option per picture,
// value "picture;thumbnail" (relative, absolute path or address), text the
// caption. This script builds the viewer below that list: the picture, its
// caption and number, Previous / Play / Next and a strip of thumbnails.
(function () {
    var list = document.querySelector('#data select[name=pictures]');
    if (!list) return;
    var items = [];
    for (var i = 0; i < list.options.length; i++) {
        var value = list.options[i].value;
        var cut = value.indexOf(';');
        var picture = cut < 0 ? value : value.substring(0, cut);
        var thumb = cut < 0 ? value : value.substring(cut + 1);
        if (picture === '') continue;
        items.push({ picture: jsvRef(picture), thumb: jsvRef(thumb || picture), caption: list.options[i].text });
    }

    // A full file path (C:\... or /...) becomes a file address; anything
    // else is resolved by the browser from the page.
    function jsvRef(ref) {
        if (/^[A-Za-z]:[\\\/]/.test(ref)) return 'file:///' + ref.replace(/\\/g, '/');
        if (/^\\\\/.test(ref)) return 'file:' + ref.replace(/\\/g, '/');
        return ref.replace(/\\/g, '/');
    }

    var viewer = document.createElement('div');
    viewer.id = 'jsviewer';
    viewer.style.cssText = 'text-align:center;font-family:Verdana,Arial,sans-serif;font-size:13px;margin:10px auto';
    var stage = document.createElement('div');
    stage.style.cssText = 'min-height:320px;display:flex;align-items:center;justify-content:center';
    var picture = document.createElement('img');
    picture.id = 'jsviewer_picture';
    picture.alt = '';
    picture.style.cssText = 'max-width:95%;max-height:70vh;border:1px solid #888';
    stage.appendChild(picture);
    var caption = document.createElement('div');
    caption.id = 'jsviewer_caption';
    caption.style.cssText = 'margin:6px;font-weight:bold';
    var counter = document.createElement('div');
    counter.id = 'jsviewer_counter';
    var controls = document.createElement('div');
    controls.style.margin = '6px';
    function button(id, text, action) {
        var b = document.createElement('input');
        b.type = 'button';
        b.id = id;
        b.value = text;
        b.onclick = action;
        b.style.margin = '0 4px';
        controls.appendChild(b);
        return b;
    }
    var strip = document.createElement('div');
    strip.id = 'jsviewer_strip';
    // The band picture lies in th_images when the page keeps its pictures
    // in folders (a published gallery, a trade-show folder), else beside it.
    var script = document.querySelector('script[src$="jsviewer.js"]');
    var inFolders = (script && script.getAttribute('src').indexOf('/') >= 0)
        || (items.length > 0 && items[0].thumb.indexOf('th_images/') === 0);
    strip.style.cssText = 'white-space:nowrap;overflow-x:auto;padding:6px;margin-top:8px;background-size:100% 100%;'
        + 'background-image:url(' + (inFolders ? 'th_images/' : '') + 'spectrum.png)';

    var current = -1, playing = false, timer = 0;
    function show(n) {
        if (items.length === 0) return;
        current = (n + items.length) % items.length;
        picture.src = items[current].picture;
        caption.textContent = items[current].caption;
        counter.textContent = (current + 1) + ' / ' + items.length;
        for (var k = 0; k < strip.childNodes.length; k++)
            strip.childNodes[k].style.borderColor = k === current ? '#ff8000' : 'transparent';
        var t = strip.childNodes[current];
        if (t && t.scrollIntoView) t.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    }
    function schedule() {
        if (timer) window.clearTimeout(timer);
        timer = playing ? window.setTimeout(function () { show(current + 1); schedule(); }, 3000) : 0;
    }
    button('jsviewer_prev', '<< Previous', function () { show(current - 1); schedule(); });
    var play = button('jsviewer_play', 'Play', function () {
        playing = !playing;
        play.value = playing ? 'Stop' : 'Play';
        schedule();
    });
    button('jsviewer_next', 'Next >>', function () { show(current + 1); schedule(); });

    for (var j = 0; j < items.length; j++) {
        var t = document.createElement('img');
        t.src = items[j].thumb;
        t.alt = items[j].caption;
        t.title = items[j].caption;
        t.style.cssText = 'height:75px;margin:0 3px;border:2px solid transparent;cursor:pointer';
        t.onclick = (function (n) { return function () { show(n); schedule(); }; })(j);
        strip.appendChild(t);
    }
    viewer.appendChild(stage);
    viewer.appendChild(caption);
    viewer.appendChild(counter);
    viewer.appendChild(controls);
    viewer.appendChild(strip);
    var data = document.getElementById('data');
    data.parentNode.insertBefore(viewer, data.nextSibling);
    if (items.length === 0) {
        counter.textContent = '0 / 0';
        return;
    }
    show(0);
})();
