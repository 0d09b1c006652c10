/*
 * Supplies the browser scripts of the slide shows and of the search, each function returning one
 * script as text with CR LF line ends. The scripts carry no data of their own: picture lists,
 * sizes and speeds are global variables that the page must define, and several look for elements
 * with fixed ids or names. The shows that run by themselves are driven by browser timers.
 * SearchForm and SearchEngine form a pair: the first passes the typed text on as "d" in the
 * address and in a cookie, the second reads it back and searches the array s.
 */
#include "publishing/SlideScripts.h"

namespace zk::publishing::SlideScripts {

namespace {

// The scripts are kept with LF line ends here and written with CR LF, as
// every line of the pages.
QString lines(const char* text)
{
    QString s = QString::fromUtf8(text);
    // The literals must hold plain LF ends, since an existing CR LF would become CR CR LF. In a
    // raw literal a backslash with an n is two characters and is not touched.
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

}  // namespace

// The script resets g_imax and g_ImageTable as it loads, so the page must fill them afterwards,
// with a picture address and a caption per entry, and set g_dwTimeOutSec. The page also has to
// call OnImgLoad when the slide picture has loaded, because that is what keeps play mode going.
QString Interactive()
{
    // The index starts at -1 so that the first step forward shows picture 0. Steps wrap round:
    // with three pictures, forward from 2 gives 0 and back from 0 gives 2. In play mode the timer
    // starts only once a picture has loaded, so a slow one still gets its full time on screen.
    return lines(R"JS(g_fPlayMode = 0;
g_iimg = -1;
g_imax = 0;
g_ImageTable = new Array();
g_dwTimer = 0;
function getobject(id)
{
    if (document.getElementById) return document.getElementById(id);
    return null;
}
function Update()
{
    var slide = g_ImageTable[g_iimg];
    getobject('_Ath_Slide').src = slide[0];
    getobject('_Ath_FileName').innerHTML = slide[1];
    getobject('_Ath_Img_X').innerHTML = g_iimg + 1;
    getobject('_Ath_Img_N').innerHTML = g_imax;
}
function ChangeImage(fFwd)
{
    if (g_imax < 1) return;
    if (fFwd) {
        if (++g_iimg >= g_imax) g_iimg = 0;
    } else {
        if (--g_iimg < 0) g_iimg = g_imax - 1;
    }
    Update();
}
function Play()
{
    g_fPlayMode = !g_fPlayMode;
    if (g_dwTimer) { window.clearTimeout(g_dwTimer); g_dwTimer = 0; }
    getobject('btnPrev').disabled = g_fPlayMode;
    getobject('btnNext').disabled = g_fPlayMode;
    if (g_fPlayMode) ChangeImage(true);
}
function OnImgLoad()
{
    if (!g_fPlayMode) return;
    if (g_dwTimer) window.clearTimeout(g_dwTimer);
    g_dwTimer = window.setTimeout(Tick, g_dwTimeOutSec * 1000);
}
function Tick()
{
    g_dwTimer = 0;
    if (g_fPlayMode) ChangeImage(true);
}
function Prev()
{
    ChangeImage(false);
}
function Next()
{
    ChangeImage(true);
}
)JS");
}

// slidespeed, sliderwidth, leftrightslide and finalslide must exist before this script, which
// reads them as it loads. It takes over window.onload, replacing a handler assigned there earlier.
QString Marquee()
{
    // Every 30 ms the strip moves left by slidespeed pixels; once it has left the box it starts
    // again at the right edge. A strip of 500 pixels in a box of 300 at speed 2 needs 400 steps,
    // about 12 seconds. Its width is read at each step, so pictures that load late count.
    // copyspeed keeps the speed that hovering sets to 0.
    return lines(R"JS(var copyspeed = slidespeed;
for (var i = 0; i < leftrightslide.length; i++)
    finalslide = finalslide + leftrightslide[i] + '&nbsp;&nbsp;';
var slidestrip = null;
var slidepos = 0;
function slideleft()
{
    var width = slidestrip.offsetWidth;
    if (slidepos > -width) slidepos -= slidespeed;
    else slidepos = sliderwidth;
    slidestrip.style.left = slidepos + 'px';
}
function fillup()
{
    var box = document.createElement('div');
    box.id = 'ieslider';
    box.style.position = 'relative';
    box.style.overflow = 'hidden';
    box.style.whiteSpace = 'nowrap';
    box.style.width = sliderwidth + 'px';
    slidestrip = document.createElement('div');
    slidestrip.style.position = 'relative';
    slidestrip.style.display = 'inline-block';
    slidestrip.style.whiteSpace = 'nowrap';
    slidestrip.innerHTML = finalslide;
    box.appendChild(slidestrip);
    box.onmouseover = function () { slidespeed = 0; };
    box.onmouseout = function () { slidespeed = copyspeed; };
    document.body.insertBefore(box, document.body.firstChild);
    slidepos = sliderwidth;
    slidestrip.style.left = slidepos + 'px';
    window.setInterval(slideleft, 30);
}
window.onload = fillup
)JS");
}

// The page supplies photos, photoslink and the index which, and an image named photoslider. It
// must show the first picture itself, as nothing here runs at load.
QString Manual()
{
    // The index stops at both ends instead of wrapping: with five photos it stays between 0 and 4.
    // A photo with an empty link does nothing when transport is called.
    return lines(R"JS(var transitionnumber = 23;
function keeptrack()
{
    window.status = "Image " + (which + 1) + " of " + photos.length;
}
function showphoto()
{
    transitionnumber = Math.floor(Math.random() * 23);
    var img = document.images.photoslider;
    img.src = photos[which];
    keeptrack();
}
function backward()
{
    if (which > 0) {
        which--;
        showphoto();
    }
}
function forward()
{
    if (which < photos.length - 1) {
        which++;
        showphoto();
    }
}
function transport()
{
    if (photoslink[which]) window.location.href = photoslink[which];
}
)JS");
}

// The page must call Carousel() once the element with the id Carousel exists. Car_Image_Sources
// holds address and link in turn, so the picture count is half its length; without element or
// pictures nothing starts.
QString Carousel()
{
    // Shows the front half of a turning prism, each face narrowed by the cosine of its angle.
    // Sides are made even and at least 2, so 5 becomes 6. With 8 sides, four faces start at -45,
    // 0, 45 and 90 degrees. After 45 degrees the first has width 0, so it can move to the end with
    // the next picture unseen. A Car_Speed of 4 turns 1 degree per 50 ms step. The box width is
    // the widest sum of the faces plus a small margin.
    return lines(R"JS(var Car_Faces = new Array();
var Car_Count = 0, Car_Theta = 0, Car_Step = 0, Car_Next = 0, Car_BoxWidth = 0, Car_Paused = false;
function Car_SetFace(img, k)
{
    img.src = Car_Image_Sources[2 * k];
    img.carLink = Car_Image_Sources[2 * k + 1];
    img.style.cursor = img.carLink ? 'pointer' : 'default';
}
function Car_Layout()
{
    var widths = new Array(), total = 0;
    for (var i = 0; i < Car_Faces.length; i++) {
        var angle = (-90 + i * Car_Step + Car_Theta) * Math.PI / 180;
        var w = Math.round(Math.cos(angle) * Car_Image_Width);
        if (w < 0) w = 0;
        widths[i] = w;
        total += w;
    }
    var x = Math.round((Car_BoxWidth - total) / 2);
    for (var i = 0; i < Car_Faces.length; i++) {
        var f = Car_Faces[i];
        f.style.left = x + 'px';
        f.style.width = widths[i] + 'px';
        f.style.display = widths[i] > 0 ? 'block' : 'none';
        x += widths[i];
    }
}
function Car_Turn()
{
    if (Car_Paused) return;
    Car_Layout();
    Car_Theta -= Car_Speed / 720 * 180;
    if (Car_Theta <= 0) {
        var f = Car_Faces.shift();
        Car_SetFace(f, Car_Next);
        Car_Next = (Car_Next + 1) % Car_Count;
        Car_Faces.push(f);
        Car_Theta = Car_Step;
    }
}
function Carousel()
{
    if (!document.getElementById) return;
    var box = document.getElementById('Carousel');
    Car_Count = Car_Image_Sources.length / 2;
    if (!box || Car_Count < 1) return;
    var sides = Car_NoOfSides;
    if (sides < 2) sides = 2;
    if (sides % 2) sides++;
    for (var i = 0; i < Car_Count; i++) {
        var pre = new Image();
        pre.src = Car_Image_Sources[2 * i];
    }
    Car_Step = 360 / sides;
    Car_BoxWidth = Car_Image_Width / Math.sin(Math.PI / sides) + sides / 2 + 1;
    for (var i = 0; i < sides / 2; i++) {
        var img = document.createElement('img');
        img.style.position = 'absolute';
        img.style.top = '0px';
        img.style.height = Car_Image_Height + 'px';
        if (Car_Border) img.style.border = '1px solid ' + Car_Border_Color;
        Car_SetFace(img, i % Car_Count);
        img.onmouseover = function () { Car_Paused = true; };
        img.onmouseout = function () { Car_Paused = false; };
        img.onclick = function () { if (this.carLink) window.location.href = this.carLink; };
        box.appendChild(img);
        Car_Faces.push(img);
    }
    Car_Next = (sides / 2) % Car_Count;
    Car_Theta = Car_Step;
    Car_Layout();
    window.setInterval(Car_Turn, 50);
}
)JS");
}

// Uses document.write, so the script must stand inline in the body where the show belongs and run
// while the page is being read. The variables come first; slidewidth and slideheight go into the
// style as they are, so they need their CSS units.
QString Flex()
{
    // Each entry of variableslide is address, link and text; an empty link leaves out the anchor
    // and an empty text its block. The first slide is drawn at once, since the interval waits
    // slidedelay milliseconds before its first call.
    return lines(R"JS(var slidepreload = new Array();
for (var p = 0; p < variableslide.length; p++) {
    slidepreload[p] = new Image();
    slidepreload[p].src = variableslide[p][0];
}
var currentslide = 0;
function rotateshow()
{
    var box = document.getElementById('slidedom');
    var slide = variableslide[currentslide];
    while (box.firstChild) box.removeChild(box.firstChild);
    var centre = document.createElement('div');
    centre.style.textAlign = 'center';
    var img = document.createElement('img');
    img.src = slide[0];
    img.border = 0;
    img.vspace = 3;
    if (slide[1] != '') {
        var a = document.createElement('a');
        a.href = slide[1];
        a.appendChild(img);
        centre.appendChild(a);
    } else {
        centre.appendChild(img);
    }
    box.appendChild(centre);
    if (slide[2] != '') {
        var text = document.createElement('div');
        text.innerHTML = slide[2];
        box.appendChild(text);
    }
}
if (document.getElementById && variableslide.length > 0) {
    document.write('<div id="slidedom" style="width:' + slidewidth + ';height:' + slideheight + ';background-color:' + slidebgcolor + '"></div>');
    rotateshow();
    window.setInterval(function () {
        currentslide = (currentslide + 1) % variableslide.length;
        rotateshow();
    }, slidedelay);
}
)JS");
}

// The page must call ImageBook() once the element with the id Book exists. Book_Image_Sources
// holds address and link in turn, and the indexes wrap, so fewer than four pictures simply repeat.
QString Flip()
{
    // Three images swap roles: left page, right page and a leaf above them. Up to 90 degrees the
    // leaf narrows and uncovers the right page; then it takes its back picture, once per turn
    // thanks to Book_Backed, and widens to the left. At 180 it becomes the left page, and the
    // former left image becomes the leaf. That leaf first copies the right page's picture, so the
    // page beneath can change unseen after the delay. A Book_Speed of 12 turns 3 degrees per 50 ms
    // step.
    return lines(R"JS(var Book_Left = null, Book_Right = null, Book_Leaf = null;
var Book_Count = 0, Book_Next = 0, Book_Phi = 0, Book_Paused = false, Book_Waiting = false, Book_Backed = false;
function Book_SetPage(img, k)
{
    img.src = Book_Image_Sources[2 * k];
    img.bookLink = Book_Image_Sources[2 * k + 1];
    img.bookSlide = k;
    img.style.cursor = img.bookLink ? 'pointer' : 'default';
}
function Book_Make(box, x, k, z)
{
    var img = document.createElement('img');
    img.style.position = 'absolute';
    img.style.top = '0px';
    img.style.left = x + 'px';
    img.style.width = Book_Image_Width + 'px';
    img.style.height = Book_Image_Height + 'px';
    img.style.zIndex = z;
    if (Book_Border) img.style.border = '1px solid ' + Book_Border_Color;
    Book_SetPage(img, k);
    img.onmouseover = function () { Book_Paused = true; };
    img.onmouseout = function () { Book_Paused = false; };
    img.onclick = function () { if (this.bookLink) window.location.href = this.bookLink; };
    box.appendChild(img);
    return img;
}
function Book_TakeNext()
{
    var k = Book_Next;
    Book_Next = (Book_Next + 1) % Book_Count;
    return k;
}
function Book_Turn()
{
    if (Book_Paused || Book_Waiting) return;
    var w = Math.round(Math.abs(Math.cos(Book_Phi * Math.PI / 180)) * Book_Image_Width);
    Book_Leaf.style.width = w + 'px';
    if (Book_Phi < 90) {
        Book_Leaf.style.left = (Book_Image_Width + 1) + 'px';
    } else {
        if (!Book_Backed) {
            Book_SetPage(Book_Leaf, Book_TakeNext());
            Book_Backed = true;
        }
        Book_Leaf.style.left = (Book_Image_Width - w) + 'px';
    }
    if (Book_Phi >= 180) {
        var former = Book_Left;
        Book_Left = Book_Leaf;
        Book_Left.style.left = '0px';
        Book_Left.style.width = Book_Image_Width + 'px';
        Book_Left.style.zIndex = 1;
        Book_Leaf = former;
        Book_Leaf.style.left = (Book_Image_Width + 1) + 'px';
        Book_Leaf.style.width = Book_Image_Width + 'px';
        Book_SetPage(Book_Leaf, Book_Right.bookSlide);
        Book_Leaf.style.zIndex = 3;
        Book_Waiting = true;
        window.setTimeout(function () {
            Book_SetPage(Book_Right, Book_TakeNext());
            Book_Phi = 0;
            Book_Backed = false;
            Book_Waiting = false;
        }, Book_NextPage_Delay);
        return;
    }
    Book_Phi += Book_Speed / 720 * 180;
}
function ImageBook()
{
    if (!document.getElementById) return;
    var box = document.getElementById('Book');
    Book_Count = Book_Image_Sources.length / 2;
    if (!box || Book_Count < 1) return;
    for (var i = 0; i < Book_Count; i++) {
        var pre = new Image();
        pre.src = Book_Image_Sources[2 * i];
    }
    Book_Left = Book_Make(box, 0, 0, 1);
    Book_Right = Book_Make(box, Book_Image_Width + 1, 2 % Book_Count, 1);
    Book_Leaf = Book_Make(box, Book_Image_Width + 1, 1 % Book_Count, 3);
    Book_Next = 3 % Book_Count;
    window.setInterval(Book_Turn, 50);
}
)JS");
}

// The array s and include_num must be defined before this script, because jse_results is computed
// as it loads. The output functions use document.write, so they may only be called while the page
// is being read.
QString SearchEngine()
{
    // The address parameter wins over the cookie; without either, jse_typed stays null and nothing
    // is found. Every plain word must match and none with a minus may: "lamp -wood" keeps rows
    // with lamp but without wood. Text in double quotes is one phrase. Words are patterns that
    // ignore case, and an invalid one such as "(lamp" is searched literally. The whole row is
    // tested, but only its first three parts are printed: text, link and picture.
    return lines(R"JS(var jse_typed = null;
(function () {
    var m = /[?&]d=([^&#]*)/.exec(window.location.search);
    if (m) {
        try { jse_typed = decodeURIComponent(m[1].replace(/\+/g, ' ')); } catch (e) { jse_typed = unescape(m[1]); }
        return;
    }
    var c = document.cookie;
    var i = c.indexOf('d=');
    if (i < 0) return;
    var e = c.indexOf(';', i);
    jse_typed = unescape(c.substring(i + 2, e < 0 ? c.length : e));
})();
function jse_pattern(p)
{
    try {
        return new RegExp(p, 'i');
    } catch (e) {
        return new RegExp(p.replace(/[.*+?^${}()|[\]\\\/]/g, '\\$&'), 'i');
    }
}
function jse_find()
{
    var found = new Array();
    if (jse_typed == null) return found;
    var q = jse_typed;
    var include = new Array(), exclude = new Array();
    if (q.length >= 2 && q.charAt(0) == '"' && q.charAt(q.length - 1) == '"') {
        include.push(jse_pattern(q.substring(1, q.length - 1)));
    } else {
        var words = q.split(' ');
        for (var w = 0; w < words.length; w++) {
            var word = words[w];
            var minus = word.charAt(0) == '-';
            if (minus || word.charAt(0) == '+') word = word.substring(1);
            (minus ? exclude : include).push(jse_pattern(word));
        }
    }
    for (var n = 0; n < s.length; n++) {
        var ok = true;
        for (var a = 0; ok && a < include.length; a++) if (!include[a].test(s[n])) ok = false;
        for (var b = 0; ok && b < exclude.length; b++) if (exclude[b].test(s[n])) ok = false;
        if (ok) found.push(n);
    }
    return found;
}
var jse_results = jse_find();
function return_query()
{
    if (jse_typed != null && document.jse_Form) document.jse_Form.d.value = jse_typed;
}
function num_jse()
{
    document.write(jse_results.length);
}
function out_jse()
{
    if (jse_results.length == 0) {
        document.write('Your search did not match any documents.<p>Make sure all keywords are spelt correctly.<br>Try different or more general keywords.');
        return;
    }
    for (var r = 0; r < jse_results.length; r++) {
        var part = s[jse_results[r]].split('^');
        var line = include_num ? (r + 1) + '. ' : '';
        if (part[1])
            line += '<a href="' + part[1] + '" target=_blank style="text-decoration: none">' + part[0] + '</a>';
        else
            line += part[0];
        document.write(line + '<br>' + part[2] + '<p>');
    }
}
)JS");
}

// results_location must be set by the page, as SearchPage does in front of this script.
QString SearchForm()
{
    // Empty input does nothing. The two encodings match the engine's readers: escape with unescape
    // for the cookie, encodeURIComponent with decodeURIComponent for the address. "red lamp" leads
    // to results.html?d=red%20lamp.
    return lines(R"JS(function search_form(jse_Form)
{
    var d = jse_Form.d.value;
    if (d != '') {
        document.cookie = 'd=' + escape(d);
        window.location = results_location + '?d=' + encodeURIComponent(d);
    }
}
)JS");
}

}  // namespace zk::publishing::SlideScripts
