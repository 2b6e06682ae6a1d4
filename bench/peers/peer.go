// Go net/http peer for the benchmarks: serves DIR's files below /static/ and
// a key command endpoint at /api of the same shape as the program's (JSON
// object with a "key" member, 1 MiB body limit, 200 with an empty body).
// Usage: go run peer.go PORT DIR
package main

import (
	"encoding/json"
	"net/http"
	"os"
	"sync"
)

type keyCommand struct {
	Name string `json:"key"`
}

func main() {
	port, dir := os.Args[1], os.Args[2]
	var mu sync.Mutex
	var key keyCommand
	mux := http.NewServeMux()
	mux.Handle("/static/", http.StripPrefix("/static", http.FileServer(http.Dir(dir))))
	mux.HandleFunc("/api", func(w http.ResponseWriter, r *http.Request) {
		if r.Header.Get("Content-Type") != "application/json" {
			http.Error(w, "Content Type is not application/json", http.StatusUnsupportedMediaType)
			return
		}
		dec := json.NewDecoder(http.MaxBytesReader(w, r.Body, 1048576))
		dec.DisallowUnknownFields()
		var cmd keyCommand
		if err := dec.Decode(&cmd); err != nil || cmd.Name == "" {
			http.Error(w, "Bad Request", http.StatusBadRequest)
			return
		}
		mu.Lock()
		key = cmd
		_ = key
		mu.Unlock()
		w.WriteHeader(http.StatusOK)
	})
	if err := http.ListenAndServe("127.0.0.1:"+port, mux); err != nil {
		os.Stderr.WriteString(err.Error() + "\n")
		os.Exit(1)
	}
}
