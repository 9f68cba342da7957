// The search box of the manual: looks up the index of the page's language (search-index.js, built
// with the pages) without any network, so it works from the program folder on disk.
(function () {
  "use strict";
  function escapeHtml(text) {
    return text.replace(/[&<>"]/g, function (c) {
      return { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" }[c];
    });
  }
  // Every word must appear (Chinese has no spaces: a typed phrase is matched as it stands).
  function search(query) {
    var terms = query.toLowerCase().split(/\s+/).filter(function (t) { return t.length > 0; });
    if (terms.length === 0 || typeof SONGDA_SEARCH_INDEX === "undefined") return [];
    var hits = [];
    SONGDA_SEARCH_INDEX.forEach(function (entry) {
      var title = entry.t.toLowerCase(), text = entry.x.toLowerCase(), score = 0;
      for (var i = 0; i < terms.length; i++) {
        var inTitle = title.indexOf(terms[i]) >= 0, inText = text.indexOf(terms[i]) >= 0;
        if (!inTitle && !inText) return;
        score += inTitle ? 10 : 1;
      }
      hits.push({ entry: entry, score: score });
    });
    hits.sort(function (a, b) { return b.score - a.score; });
    return hits.slice(0, 20).map(function (h) { return h.entry; });
  }
  function snippet(entry, query) {
    var term = query.toLowerCase().split(/\s+/)[0] || "";
    var at = Math.max(0, entry.x.toLowerCase().indexOf(term) - 30);
    return (at > 0 ? "…" : "") + entry.x.substr(at, 110) + "…";
  }
  document.addEventListener("DOMContentLoaded", function () {
    var box = document.getElementById("search"), list = document.getElementById("search-results");
    if (!box || !list) return;
    box.addEventListener("input", function () {
      var query = box.value.trim();
      if (query === "") { list.className = ""; list.innerHTML = ""; return; }
      var found = search(query);
      list.innerHTML = found.length === 0
        ? "<p>" + escapeHtml(box.getAttribute("data-none")) + "</p>"
        : found.map(function (e) {
            return '<a href="' + e.p + "#" + e.a + '">' + escapeHtml(e.t) + "<span>" + escapeHtml(snippet(e, query)) + "</span></a>";
          }).join("");
      list.className = "open";
    });
    box.addEventListener("keydown", function (event) {
      if (event.key === "Escape") { box.value = ""; list.className = ""; }
      if (event.key === "Enter") { var first = list.querySelector("a"); if (first) window.location.href = first.getAttribute("href"); }
    });
  });
})();
