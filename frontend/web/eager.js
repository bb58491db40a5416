//# allFunctionsCalledOnLoad
// (above) Chromium compiles the functions of quirk.js as it streams in, on a thread of its
// own, rather than each on the page's thread when first called: most are called on the
// way to the first screen.
