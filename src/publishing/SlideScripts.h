#pragma once
// The fixed scripts that the slide-show and search writers place inline in
// their pages (and the two search script files). Each is the behaviour part
// of a page; the writers put the data lines and parameters around it.
#include <QString>

namespace zk::publishing::SlideScripts {

// Interactive show: the start values and the functions Update, ChangeImage,
// getobject, Play, OnImgLoad, Tick, Prev, Next.
QString Interactive();
// Scrolling strip: joins leftrightslide into finalslide and runs the strip;
// ends with the line that starts it on load.
QString Marquee();
// Transition show: backward(), forward(), transport().
QString Manual();
// Carousel(): the drum.
QString Carousel();
// Flex box: writes div#slidedom and rotates the slides.
QString Flex();
// ImageBook(): the flip book.
QString Flip();
// The search engine of jse_search.js (return_query, num_jse, out_jse).
QString SearchEngine();
// The form handler of jse_form.js after its property block (search_form).
QString SearchForm();

}  // namespace zk::publishing::SlideScripts
