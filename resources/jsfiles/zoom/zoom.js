// Zoom view of a published product picture.
//
// Loaded by the zoom page of a product (product_page/zoom/<name>.htm), which
// shows the picture in a table. Adds a small tool bar over the page:
//   mag_plus / mag_minus  enlarge or reduce the picture by a quarter
//   move                  switch dragging on or off: drag the picture around
//   resize                back to the picture's own size at the top left
//   hide                  fold the tool bar away (hide_down unfolds it)
// The buttons carry the ids zoomIn, zoomOut, zoomMove, zoomReset and zoomHide.
(function () {
    'use strict';
    var STEP = 1.25;
    var MIN_SCALE = 0.05;
    var MAX_SCALE = 20;

    function base() {
        var scripts = document.getElementsByTagName('script');
        for (var i = 0; i < scripts.length; i++) {
            var src = scripts[i].getAttribute('src') || '';
            var at = src.toLowerCase().lastIndexOf('zoom.js');
            if (at >= 0)
                return src.substring(0, at);
        }
        return '';
    }

    function start() {
        var picture = document.querySelector('body img');
        if (!picture)
            return;
        var dir = base();
        var state = { scale: 1, x: 0, y: 0, moving: false, natural: null };

        picture.style.position = 'relative';
        picture.style.left = '0px';
        picture.style.top = '0px';

        function naturalSize() {
            if (!state.natural && picture.naturalWidth)
                state.natural = { w: picture.naturalWidth, h: picture.naturalHeight };
            return state.natural;
        }

        function apply() {
            var size = naturalSize();
            if (size) {
                picture.style.width = Math.round(size.w * state.scale) + 'px';
                picture.style.height = Math.round(size.h * state.scale) + 'px';
            }
            picture.style.left = state.x + 'px';
            picture.style.top = state.y + 'px';
            picture.setAttribute('data-scale', String(state.scale));
        }

        function button(id, file, title, action) {
            var img = document.createElement('img');
            img.id = id;
            img.src = dir + file;
            img.alt = title;
            img.title = title;
            img.style.cursor = 'pointer';
            img.style.margin = '2px';
            img.addEventListener('click', function (e) {
                e.preventDefault();
                action(img);
            });
            return img;
        }

        var bar = document.createElement('div');
        bar.id = 'zoomBar';
        bar.style.cssText = 'position:fixed;top:4px;right:4px;z-index:1000;background:#f0f0f0;' +
                            'border:1px solid #808080;padding:2px;';
        var tools = document.createElement('span');
        tools.appendChild(button('zoomIn', 'mag_plus.gif', 'Zoom in', function () {
            state.scale = Math.min(MAX_SCALE, state.scale * STEP);
            apply();
        }));
        tools.appendChild(button('zoomOut', 'mag_minus.gif', 'Zoom out', function () {
            state.scale = Math.max(MIN_SCALE, state.scale / STEP);
            apply();
        }));
        tools.appendChild(button('zoomMove', 'move.gif', 'Move', function (img) {
            state.moving = !state.moving;
            img.style.outline = state.moving ? '1px solid #000' : 'none';
            picture.style.cursor = state.moving ? 'move' : 'default';
        }));
        tools.appendChild(button('zoomReset', 'resize.gif', 'Actual size', function () {
            state.scale = 1;
            state.x = 0;
            state.y = 0;
            apply();
        }));
        bar.appendChild(tools);
        bar.appendChild(button('zoomHide', 'hide.gif', 'Hide', function (img) {
            var hidden = tools.style.display === 'none';
            tools.style.display = hidden ? '' : 'none';
            img.src = dir + (hidden ? 'hide.gif' : 'hide_down.gif');
        }));
        document.body.appendChild(bar);

        var drag = null;
        picture.addEventListener('mousedown', function (e) {
            if (!state.moving)
                return;
            e.preventDefault();
            drag = { x: e.clientX - state.x, y: e.clientY - state.y };
        });
        document.addEventListener('mousemove', function (e) {
            if (!drag)
                return;
            state.x = e.clientX - drag.x;
            state.y = e.clientY - drag.y;
            apply();
        });
        document.addEventListener('mouseup', function () { drag = null; });

        if (picture.complete)
            apply();
        else
            picture.addEventListener('load', apply);
    }

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', start);
    else
        start();
})();
