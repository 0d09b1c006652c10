// Magnifier of the published magnifying views.
//
// The page sets, before loading this script:
//   shrinkfactor          the thumb shows the picture at 1/shrinkfactor
//   thumbleft, thumbtop   where the thumb stands
//   largeleft, largetop   where the enlarged clip stands
//   clipwidth, clipheight size of the enlarged clip
// and holds the elements
//   <div id="large"><img name="largepic" src="..."></div>   the picture
//   <div id="thumb"></div>  <div id="dragimg"></div>         filled here
// The thumb shows the picture shrunk, a frame (dragimg) lies on it, and the
// part of the picture under the frame is shown at full size in "large".
// Drag the frame, or click the thumb, to move the clip.
(function () {
    'use strict';

    function num(name, fallback) {
        var v = parseFloat(window[name]);
        return isNaN(v) ? fallback : v;
    }

    function base() {
        var scripts = document.getElementsByTagName('script');
        for (var i = 0; i < scripts.length; i++) {
            var src = scripts[i].getAttribute('src') || '';
            var at = src.toLowerCase().lastIndexOf('utilmapzoomer.js');
            if (at >= 0)
                return src.substring(0, at);
        }
        return '';
    }

    function start() {
        var large = document.getElementById('large');
        var thumb = document.getElementById('thumb');
        var frame = document.getElementById('dragimg');
        var picture = document.images['largepic'] || (large && large.getElementsByTagName('img')[0]);
        if (!large || !thumb || !frame || !picture)
            return;

        var shrink = Math.max(1, num('shrinkfactor', 5));
        var clipW = num('clipwidth', 240);
        var clipH = num('clipheight', 160);

        function layout() {
            var w = picture.naturalWidth || picture.width;
            var h = picture.naturalHeight || picture.height;
            if (!w || !h)
                return;
            var tw = Math.max(1, Math.round(w / shrink));
            var th = Math.max(1, Math.round(h / shrink));
            var fw = Math.min(tw, Math.max(4, Math.round(clipW / shrink)));
            var fh = Math.min(th, Math.max(4, Math.round(clipH / shrink)));

            thumb.style.left = num('thumbleft', 30) + 'px';
            thumb.style.top = num('thumbtop', 30) + 'px';
            thumb.style.width = tw + 'px';
            thumb.style.height = th + 'px';
            thumb.innerHTML = '';
            var small = document.createElement('img');
            small.src = picture.src;
            small.alt = picture.alt;
            small.style.width = tw + 'px';
            small.style.height = th + 'px';
            small.style.display = 'block';
            small.draggable = false;
            thumb.appendChild(small);

            frame.style.width = (fw - 2) + 'px';
            frame.style.height = (fh - 2) + 'px';
            frame.style.border = '1px solid #ff0000';
            frame.style.backgroundImage = 'url(' + base() + 'dragimg.gif)';
            frame.style.opacity = '0.6';
            frame.style.cursor = 'move';

            // The large view sits beside the thumb unless the page placed it.
            var left = num('largeleft', 300);
            if (left < num('thumbleft', 30) + tw + 10)
                left = num('thumbleft', 30) + tw + 10;
            large.style.left = left + 'px';
            large.style.top = num('largetop', 30) + 'px';
            large.style.width = clipW + 'px';
            large.style.height = clipH + 'px';
            large.style.overflow = 'hidden';
            large.style.border = '1px solid #808080';
            picture.style.position = 'absolute';
            picture.style.width = w + 'px';
            picture.style.height = h + 'px';
            large.style.visibility = 'visible';

            var pos = { x: 0, y: 0 };
            function place(x, y) {
                pos.x = Math.max(0, Math.min(tw - fw, x));
                pos.y = Math.max(0, Math.min(th - fh, y));
                frame.style.left = (num('thumbleft', 30) + pos.x) + 'px';
                frame.style.top = (num('thumbtop', 30) + pos.y) + 'px';
                picture.style.left = -Math.round(pos.x * shrink) + 'px';
                picture.style.top = -Math.round(pos.y * shrink) + 'px';
            }
            place(0, 0);

            var drag = null;
            frame.onmousedown = function (e) {
                e.preventDefault();
                drag = { x: e.clientX - pos.x, y: e.clientY - pos.y };
            };
            thumb.onmousedown = function (e) {
                e.preventDefault();
                var r = thumb.getBoundingClientRect();
                place(e.clientX - r.left - fw / 2, e.clientY - r.top - fh / 2);
                drag = { x: e.clientX - pos.x, y: e.clientY - pos.y };
            };
            document.onmousemove = function (e) {
                if (drag)
                    place(e.clientX - drag.x, e.clientY - drag.y);
            };
            document.onmouseup = function () { drag = null; };
        }

        if (picture.complete && picture.naturalWidth)
            layout();
        else
            picture.addEventListener('load', layout);
    }

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', start);
    else
        start();
})();
